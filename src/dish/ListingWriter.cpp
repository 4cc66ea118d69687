#include "dish/ListingWriter.h"

#include <stdexcept>

#include "dish/CoordinateListing.h"

namespace orvanta {

namespace {

// Bytes of a row whose fields are exactly as wide as the column: every row unless a
// separator of several bytes makes it longer.
std::size_t rowBytes(int width, std::string_view sep)
{
    return 2 + 1 + 2 * (static_cast<std::size_t>(width) + sep.size()) + 3;
}

// "Linear Diam. ", TAB, a total of up to 12 integer digits, the separator, two decimals.
constexpr std::size_t kTotalLineBytes = 14 + 12 + 2 + 2;

}  // namespace

ListingWriter::ListingWriter(const DishCalculation& calc, std::string_view diameterText,
                             std::string_view depthText, std::string_view sep)
    : m_text(ListingHeader(calc, sep)),
      m_sep(sep),
      m_width(ColumnWidth(diameterText, depthText))
{
}

void ListingWriter::reserveRows(std::size_t rows)
{
    m_text.reserve(kTotalLineBytes + m_sep.size() + m_text.size() +
                   rows * rowBytes(m_width, m_sep));
}

void ListingWriter::addRow(float x, double y)
{
    if (m_finished)
        throw std::logic_error("ListingWriter: row after the total line");
    AppendListingRow(m_text, x, y, m_width, m_sep);
}

void ListingWriter::finish(double totalLength)
{
    if (m_finished)
        throw std::logic_error("ListingWriter: total line written twice");
    m_text.insert(0, TotalLengthLine(totalLength, m_sep));
    m_finished = true;
}

}  // namespace orvanta
