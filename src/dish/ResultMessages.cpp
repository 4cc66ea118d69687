#include "dish/ResultMessages.h"

#include "dish/NumberFormat.h"

namespace orvanta {

std::string CoefficientsMessage(double a, double b, double c, std::string_view sep)
{
    const std::string A = FormatGeneral(a, sep);
    const std::string B = FormatGeneral(b, sep);
    const std::string C = FormatGeneral(c, sep);
    std::string m;
    m += "The Equation for a Parabola is: \r\n";
    m += "\r\n";
    m += "\ty = a(x^2) + b(x) + c\r\n";
    m += "\r\n";
    m += "The Coefficients describing this Parabola are:\r\n";
    m += "\r\n";
    m += "\ta: " + A + "\r\n";
    m += "\tb: " + B + "\r\n";
    m += "\tc: " + C + "\r\n";
    m += "\r\n";
    m += "The Equation for this Parabola is: \r\n";
    m += "\r\n";
    m += "\ty = " + A + "(x^2) + " + B + "(x) + " + C;
    return m;
}

std::string LengthMessage(std::string_view segmentsCaption, double totalLength, std::string_view sep)
{
    const std::string L = Format0_00(totalLength, sep);
    std::string m;
    m += "This Parabola is made up of ";
    m.append(segmentsCaption);
    m += " straight-line segments.\r\n";
    m += "\r\n";
    m += "If these segments were laid out in a straight line they would total " + L + " units of length.\r\n";
    m += "\r\n";
    m += "If you had a square sheet of material  " + L
         + "  units on each side you would have enough material\r\n";
    m += "to cut out all of the pieces needed for the construction of this parabola "
         "(minus material lost at the cuts).";
    return m;
}

}  // namespace orvanta
