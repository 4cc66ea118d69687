#include "ToolOutput.h"

#include <cerrno>
#include <clocale>

namespace orvanta {

int WriteChecked(std::ostream& out, std::string_view text)
{
    if (!out)
        return EIO;
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out)
        out.flush();
    if (out)
        return 0;
    return errno != 0 ? errno : EIO;
}

std::string UseUserLocale()
{
    std::setlocale(LC_ALL, "");
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point : ".";
}

}  // namespace orvanta
