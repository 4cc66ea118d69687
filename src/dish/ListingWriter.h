#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dish/DishCalculation.h"

namespace orvanta {

// Number of characters (UTF-8 code points) of a text.
std::size_t CharacterCount(std::string_view text);

// Larger trimmed length of the two dimension texts, plus 5.
int ColumnWidth(std::string_view diameterText, std::string_view depthText);

// CR LF and the row of one sample, as the writer appends it; a field too narrow for its
// text raises RuntimeError(5).
std::string ListingRow(float x, double y, int columnWidth, std::string_view sep);

// Writes the coordinate listing in the order a calculation produces it: the header once
// the dimensions and the focal length are known, one row per sample right after its y is
// computed, and the total-length line in front once the total is known. Until then text()
// is what has been written so far, which a failed run still shows.
class ListingWriter {
public:
    // Writes the header from calc's Diameter, Depth and FocalLength. The column width comes
    // from the dimension texts as they stand now.
    ListingWriter(const DishCalculation& calc, std::string_view diameterText, std::string_view depthText,
                  std::string_view sep);

    // Room for this many rows and the total line, so that neither reallocates.
    void reserveRows(std::size_t rows);
    // CR LF and the row of one sample. A field too narrow for its text raises
    // RuntimeError(5) and leaves the text as it was.
    void addRow(float x, double y);
    // Puts the total-length line with its CR LF in front; rows after it are refused.
    void finish(double totalLength);

    const std::string& text() const { return m_text; }
    // The text, leaving the writer empty.
    std::string takeText() { return std::move(m_text); }
    int columnWidth() const { return m_width; }
    bool finished() const { return m_finished; }

private:
    std::string m_text;
    std::string m_sep;
    int m_width = 0;
    bool m_finished = false;
};

}  // namespace orvanta
