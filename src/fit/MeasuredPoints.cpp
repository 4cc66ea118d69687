/*
 * Turns a text stream of measured points into points, their source line numbers and, for a
 * profile, the rib each belongs to, or throws PointsFileError naming the line that failed. Lines
 * pass one at a time from LineReader through checkText, comment removal, split and parseNumber.
 * The first line with content may be a header, and the first data line then fixes the separator,
 * the column count and the layout for the rest of the file. Fields are views into the current
 * line's text, so they are valid only until the next line is read.
 */
#include "fit/MeasuredPoints.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace orvanta::fit {

namespace {

std::string withLine(std::uint64_t line, const std::string& message)
{
    return line == 0 ? message : "line " + std::to_string(line) + ": " + message;
}

// A field as a message quotes it: at most 24 characters, anything outside printable ASCII
// as '?', so junk never reaches the terminal.
std::string quoted(std::string_view text)
{
    std::string s = "'";
    for (std::size_t i = 0; i < text.size() && i < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        s += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (text.size() > 24) s += "...";
    return s + "'";
}

// Lines ended by LF, CR LF or a lone CR, read a block at a time so that a file without
// line ends is refused at the length limit instead of being held whole.
class LineReader {
public:
    // The stream is held by reference and must outlive the reader.
    explicit LineReader(std::istream& in)
        : m_in(in)
    {
    }

    // The next line without its end; false at the end of the input.
    bool next(std::string& line)
    {
        // Builds the line from as many blocks as it spans: each turn appends the part up to a line
        // end or the end of the block. A last line without a line end is still returned, while a
        // file that ends in one gives no extra empty line.
        line.clear();
        bool any = false;
        for (;;) {
            if (m_pos == m_end && !fill()) {
                if (!any) return false;
                ++m_number;
                return true;
            }
            // The line feed of a CR LF is dropped on the call after the one that returned the
            // line, because it may be the first byte of a block not read yet. Without the flag, a
            // pair split between blocks would add a blank line, which starts a new rib and shifts
            // the line numbers.
            if (m_skipLineFeed) {
                m_skipLineFeed = false;
                if (m_buffer[m_pos] == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            const char* begin = m_buffer.data() + m_pos;
            const char* end = m_buffer.data() + m_end;
            const char* p = begin;
            while (p != end && *p != '\n' && *p != '\r') ++p;
            const std::size_t n = static_cast<std::size_t>(p - begin);
            // Checked before appending, so the line held never exceeds the limit. The line has not
            // been counted yet, hence m_number + 1.
            if (line.size() + n > kMaxPointsLineLength)
                throw PointsFileError(m_number + 1, "longer than " + std::to_string(kMaxPointsLineLength)
                                                        + " characters: not a points file");
            line.append(begin, n);
            m_pos += n;
            if (n > 0) any = true;
            if (p != end) {
                m_skipLineFeed = *p == '\r';
                ++m_pos;
                ++m_number;
                return true;
            }
        }
    }

    std::uint64_t number() const { return m_number; }

private:
    bool fill()
    {
        // A short read puts the stream in a failed state but still delivers its bytes, counted by
        // gcount; the call after it ends here.
        if (!m_in) return false;
        m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_end = static_cast<std::size_t>(m_in.gcount());
        m_pos = 0;
        return m_end > 0;
    }

    std::istream& m_in;
    std::array<char, 1 << 16> m_buffer {};
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::uint64_t m_number = 0;
    bool m_skipLineFeed = false;
};

enum class Separator { Whitespace, Comma, Semicolon };

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The fields of a line, the first few kept; count() tells how many there were.
struct Fields {
    // One more than a point can have, so a line of four decimal-comma values can still be
    // recognised by dataSeparator and reported as 4 values.
    static constexpr std::size_t kKept = 4;
    std::array<std::string_view, kKept> field {};
    std::size_t count = 0;
    std::size_t firstEmpty = 0;  // 1-based; 0 when none is empty

    void add(std::string_view f)
    {
        f = trimmed(f);
        // One pair of quotes around a field comes off, so "1.5" in quotes reads as 1.5; a pair
        // with nothing inside counts as an empty field.
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = trimmed(f.substr(1, f.size() - 2));
        if (count < kKept) field[count] = f;
        ++count;
        if (f.empty() && firstEmpty == 0) firstEmpty = count;
    }
};

// With whitespace, a run of blanks separates once. With a comma or semicolon every separator
// counts: "1,,3" gives three fields with firstEmpty 2, while "1;2;;" gives two because the
// trailing separators are removed first.
Fields split(std::string_view line, Separator sep)
{
    Fields f;
    if (sep == Separator::Whitespace) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && isBlank(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !isBlank(line[i])) ++i;
            if (i > start) f.add(line.substr(start, i - start));
        }
        return f;
    }
    const char c = sep == Separator::Comma ? ',' : ';';
    // Spreadsheets end rows with separators of empty columns: those are no fields.
    while (!line.empty() && (line.back() == c || isBlank(line.back()))) line.remove_suffix(1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(c, start);
        f.add(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return f;
}

enum class Parsed { Number, NotNumber, NotFinite, OutOfRange };

// Succeeds only if the whole text is one number. A single comma is taken as the decimal mark
// unless commas separate the fields: "2,5" is 2.5 in a semicolon file, but "1,234.5" and "1,2,3"
// are not numbers. The text is copied because the comma has to be replaced, so 64 characters or
// more are refused.
Parsed parseNumber(std::string_view text, Separator sep, double& value)
{
    char buf[64];
    if (text.empty() || text.size() >= sizeof buf) return Parsed::NotNumber;
    std::size_t n = 0;
    std::size_t commas = 0;
    bool point = false;
    for (char c : text) {
        if (c == ',') ++commas;
        if (c == '.') point = true;
        buf[n++] = c;
    }
    if (commas > 0) {
        if (sep == Separator::Comma || commas > 1 || point) return Parsed::NotNumber;
        for (std::size_t i = 0; i < n; ++i)
            if (buf[i] == ',') buf[i] = '.';
    }
    const char* begin = buf;
    // from_chars takes no leading plus, so it is skipped here. A second sign keeps the plus in
    // place, so "+-5" fails instead of reading as -5.
    if (*begin == '+' && n > 1 && *(begin + 1) != '-' && *(begin + 1) != '+') ++begin;
    const auto [end, ec] = std::from_chars(begin, buf + n, value);
    if (ec == std::errc::result_out_of_range && end == buf + n) return Parsed::OutOfRange;
    if (ec != std::errc() || end != buf + n) return Parsed::NotNumber;
    // from_chars accepts "nan" and "inf" as numbers, so they have to be sorted out after parsing.
    if (!std::isfinite(value)) return Parsed::NotFinite;
    if (std::fabs(value) > kMaxCoordinate) return Parsed::OutOfRange;
    return Parsed::Number;
}

// A letter of any script: bytes past ASCII start the letters of other scripts in UTF-8.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

std::string valuesText(std::size_t n)
{
    return n == 1 ? "1 value" : std::to_string(n) + " values";
}

// Folds only ASCII capitals of the first name; the second must be given in lower case.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// The separator of the data: a semicolon or a comma where there is one, except that a
// comma between digits of space-separated values is their decimal mark.
Separator dataSeparator(std::string_view line)
{
    if (line.find(';') != std::string_view::npos) return Separator::Semicolon;
    if (line.find(',') == std::string_view::npos) return Separator::Whitespace;
    // Tries the line as blank-separated values with decimal commas. "1,5 2,5" gives two numbers,
    // so blanks separate; "1.5, 2.5" fails on its first field "1.5,", which has both a comma and a
    // point, so commas do. "1,2,3" is a single field and is also taken as comma-separated.
    const Fields f = split(line, Separator::Whitespace);
    if (f.count < 2 || f.count > Fields::kKept) return Separator::Comma;
    double v = 0;
    for (std::size_t i = 0; i < f.count; ++i)
        if (parseNumber(f.field[i], Separator::Whitespace, v) != Parsed::Number) return Separator::Comma;
    return Separator::Whitespace;
}

// Names have no decimal marks, so any comma in a header separates.
Separator headerSeparator(std::string_view line)
{
    if (line.find(';') != std::string_view::npos) return Separator::Semicolon;
    if (line.find(',') != std::string_view::npos) return Separator::Comma;
    return Separator::Whitespace;
}

// A header is names only: every field starts with a letter and none reads as a number
// ("nan" and "inf" are numbers, refused as such).
bool isHeader(const Fields& f)
{
    // These tests come first because the loop reads the first character of each field and only the
    // kept fields exist.
    if (f.count == 0 || f.count > Fields::kKept || f.firstEmpty != 0) return false;
    for (std::size_t i = 0; i < f.count; ++i) {
        if (!isLetter(f.field[i].front())) return false;
        double v = 0;
        if (parseNumber(f.field[i], Separator::Whitespace, v) != Parsed::NotNumber) return false;
    }
    return true;
}

void checkText(std::string_view line, std::uint64_t number)
{
    // Looked for before the control bytes, because plain text in UTF-16 is full of zero bytes and
    // would otherwise be reported as binary data.
    if (number == 1 && line.size() >= 2
        && ((line[0] == '\xff' && line[1] == '\xfe') || (line[0] == '\xfe' && line[1] == '\xff')))
        throw PointsFileError(number, "the file is UTF-16 text; save it as plain text (UTF-8)");
    for (char ch : line) {
        // Unsigned, so that bytes of 0x80 and above, as in UTF-8 text, pass instead of comparing
        // as negative.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            std::string byte = "0x";
            byte += hex[c >> 4];
            byte += hex[c & 15];
            throw PointsFileError(number, "binary data (byte " + byte + "), not a points file");
        }
    }
}

}  // namespace

// The line is kept as a number too; what() already has it in its text.
PointsFileError::PointsFileError(std::uint64_t line, const std::string& message)
    : std::invalid_argument(withLine(line, message))
    , m_line(line)
{
}

MeasuredPoints ReadMeasuredPoints(std::istream& in, const PointsReadOptions& options)
{
    MeasuredPoints result;
    result.depths = options.depths;
    LineReader reader(in);
    std::string text;

    bool seenContent = false;
    std::uint64_t headerLine = 0;
    std::size_t headerColumns = 0;
    bool ribColumnNamed = false;
    std::uint64_t firstDataLine = 0;
    std::size_t columns = 0;
    bool ribColumn = false;
    Separator sep = Separator::Whitespace;
    // Set by a blank line after a point and cleared by the next point, so several blank lines in a
    // row start just one new rib.
    bool blankSincePoint = false;
    std::uint32_t rib = 0;
    // Gives rib labels consecutive indexes in order of first appearance: labels 7, 7, 3, 7 become
    // ribs 0, 0, 1, 0.
    std::unordered_map<std::int64_t, std::uint32_t> ribOfLabel;

    while (reader.next(text)) {
        const std::uint64_t number = reader.number();
        std::string_view line = text;
        checkText(line, number);
        // The UTF-8 byte order mark would otherwise become part of the first field.
        if (number == 1 && line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
        const std::size_t hash = line.find('#');
        const bool comment = hash != std::string_view::npos;
        if (comment) line = line.substr(0, hash);
        line = trimmed(line);
        if (line.empty()) {
            // A line with only a comment is not blank, so it does not split a rib; blank lines
            // ahead of the first point are ignored.
            if (!comment && !result.points.empty()) blankSincePoint = true;
            continue;
        }

        // Only the first line with content can be a header. A row of names further down is treated
        // as data and refused.
        if (!seenContent) {
            seenContent = true;
            const Fields h = split(line, headerSeparator(line));
            if (isHeader(h)) {
                headerLine = number;
                headerColumns = h.count;
                ribColumnNamed = h.count == 3 && sameName(h.field[2], "rib");
                continue;
            }
        }

        // Decided once, on the first data line, so that a comma means the same thing throughout
        // the file.
        if (firstDataLine == 0) sep = dataSeparator(line);
        const Fields f = split(line, sep);
        if (f.firstEmpty != 0)
            throw PointsFileError(number, "value " + std::to_string(f.firstEmpty) + " is empty");
        if (firstDataLine == 0) {
            if (f.count < 2 || f.count > 3)
                throw PointsFileError(number, valuesText(f.count)
                                                  + "; a point is 2 values (r z) or 3 (x y z, or r z rib)");
            if (headerLine != 0 && headerColumns != f.count)
                throw PointsFileError(number, valuesText(f.count) + " where the header (line "
                                                  + std::to_string(headerLine) + ") names "
                                                  + std::to_string(headerColumns));
            firstDataLine = number;
            columns = f.count;
            // A third column is a rib label when depths are read or the header names it "rib" in
            // any case; otherwise it is z and the file is a cloud.
            ribColumn = columns == 3 && (options.depths || ribColumnNamed);
            result.layout = columns == 2 || ribColumn ? PointsLayout::Profile : PointsLayout::Cloud;
        } else if (f.count != columns) {
            throw PointsFileError(number, valuesText(f.count) + " where line " + std::to_string(firstDataLine)
                                              + " has " + std::to_string(columns));
        }

        std::array<double, 3> v {};
        for (std::size_t i = 0; i < columns; ++i) {
            switch (parseNumber(f.field[i], sep, v[i])) {
            case Parsed::Number:
                break;
            case Parsed::NotNumber:
                throw PointsFileError(number, quoted(f.field[i]) + " is not a number");
            case Parsed::NotFinite:
                throw PointsFileError(number, quoted(f.field[i]) + " is not a finite number");
            case Parsed::OutOfRange:
                throw PointsFileError(number, quoted(f.field[i]) + " is out of range (the limit is 1e12)");
            }
        }

        if (result.points.size() == kMaxMeasuredPoints)
            throw PointsFileError(number, "more than " + std::to_string(kMaxMeasuredPoints)
                                              + " points, the most a file may hold");
        // Line numbers are stored in 32 bits, so this must precede the cast below.
        if (number > std::numeric_limits<std::uint32_t>::max())
            throw PointsFileError(number, "the file is too long to be a points file");

        MeasuredPoint p;
        if (result.layout == PointsLayout::Cloud) {
            p = {v[0], v[1], v[2]};
        } else {
            // A profile point lies in the plane of zero second coordinate. Depths count downwards
            // and are negated: r 5 at depth 2 becomes (5, 0, -2).
            p = {v[0], 0.0, options.depths ? -v[1] : v[1]};
            if (ribColumn) {
                const double label = v[2];
                // The bound keeps the conversion to a 64-bit integer defined and stays within the
                // range where a double holds whole numbers exactly.
                if (label != std::floor(label) || std::fabs(label) > 1e15)
                    throw PointsFileError(number, "the rib " + quoted(f.field[2]) + " is not a whole number");
                // The map's size is taken before the insertion, so a new label gets the next free
                // index; for a known label nothing is inserted and its old index is returned.
                const auto [it, added] = ribOfLabel.try_emplace(
                    static_cast<std::int64_t>(label), static_cast<std::uint32_t>(ribOfLabel.size()));
                rib = it->second;
            } else if (blankSincePoint) {
                ++rib;
            }
            // Filled for profiles only, one entry per point, in step with points and lines.
            result.ribs.push_back(rib);
        }
        blankSincePoint = false;
        result.points.push_back(p);
        result.lines.push_back(static_cast<std::uint32_t>(number));
    }

    if (result.points.empty()) {
        if (headerLine != 0)
            throw PointsFileError(0, "no points below the header (line " + std::to_string(headerLine) + ")");
        // The reader has counted at least one line if the input held anything, which tells a file
        // of blank lines and comments from an empty one.
        throw PointsFileError(0, seenContent || reader.number() > 0
                                     ? "no points: only comments and blank lines"
                                     : "no points: the file is empty");
    }
    // Without a rib column, rib is the index of the last rib, so the count is one more.
    if (result.layout == PointsLayout::Profile)
        result.ribCount = ribColumn ? ribOfLabel.size() : static_cast<std::size_t>(rib) + 1;
    return result;
}

}  // namespace orvanta::fit
