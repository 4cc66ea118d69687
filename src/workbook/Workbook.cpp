/*
 * Builds the bytes of an .xlsx file from the build's tables by driving libxlsxwriter against a
 * file held in memory. XlsxBytes sets the thread's locale, opens the memory file and starts a Book
 * on its path. The sheets are then written one after another, from the heading row downwards, as
 * the library's constant-memory mode requires. Closing the Book completes the archive, and only
 * then are the bytes read back. Library and system errors go through fail and become
 * std::runtime_error, while an empty list or an overlong table is std::invalid_argument.
 */
#include "workbook/Workbook.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <map>
#include <stdexcept>

#include "tables/TableFormat.h"

namespace orvanta::workbook {

using namespace tables;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("cannot make the workbook: " + what);
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR) fail(lxw_strerror(error));
}

// libxlsxwriter prints its numbers with printf, in the thread's locale: under a locale with
// a decimal comma the sheets would hold "0,375", which no spreadsheet reads as a number.
class CNumbers {
public:
    // newlocale is checked before uselocale runs, so a failure leaves the thread's locale as it
    // was. The switch affects the calling thread only, so the object must be destroyed on the
    // thread that made it.
    CNumbers()
        : m_c(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        if (m_c == static_cast<locale_t>(nullptr)) fail(std::strerror(errno));
        m_old = uselocale(m_c);
    }
    ~CNumbers()
    {
        // The old locale goes back first, because freeing one that the thread still uses is
        // undefined.
        uselocale(m_old);
        freelocale(m_c);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_c;
    locale_t m_old = static_cast<locale_t>(nullptr);
};

// libxlsxwriter writes to a path; this one names a file that lives in memory only, so no
// temporary is ever left on disk and the bytes reach the user's file through the safe writer.
class MemoryFile {
public:
    MemoryFile()
        : m_fd(memfd_create("orvanta-workbook", MFD_CLOEXEC))
    {
        if (m_fd < 0) fail(std::strerror(errno));
        // The path leads to the memory file through the descriptor, so it works only while m_fd
        // stays open in this process.
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryFile() { close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return m_path; }
    std::string bytes() const
    {
        struct stat st { };
        if (fstat(m_fd, &st) != 0) fail(std::strerror(errno));
        std::string out(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        // pread may return less than was asked for, hence the loop. A result of 0 before the size
        // from fstat is reached counts as a failure, not as the end.
        while (done < out.size()) {
            const ssize_t n = pread(m_fd, &out[done], out.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n == 0 ? "the workbook was cut short" : std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
        return out;
    }

private:
    int m_fd;
    std::string m_path;
};

// The creation time: SOURCE_DATE_EPOCH where it is set, so that a run can be repeated to the byte.
std::time_t creationTime()
{
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(epoch, &end, 10);
        // Only a whole positive number counts: "1700000000" is used, while "1700000000x", 0 or a
        // value out of range falls through to the clock.
        if (errno == 0 && *end == '\0' && v > 0) return static_cast<std::time_t>(v);
    }
    return std::time(nullptr);
}

class Book {
public:
    explicit Book(const std::string& path)
    {
        lxw_workbook_options options {};
        // Rows go to disk as they are finished: a fine flux map is never held whole.
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(path.c_str(), &options);
        if (!m_book) fail("libxlsxwriter could not start it");
        m_heading = workbook_add_format(m_book);
        format_set_bold(m_heading);
    }
    ~Book()
    {
        if (m_book) workbook_close(m_book);
    }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    lxw_worksheet* sheet(std::string_view name)
    {
        lxw_worksheet* s = workbook_add_worksheet(m_book, std::string(name).c_str());
        if (!s) fail("no sheet " + std::string(name));
        return s;
    }
    // Must run before the sheet's data rows, since a finished row cannot be reopened. widths needs
    // an entry for each text and acts as a minimum, capped at 100 before 2 is added: "r1 (in)" has
    // 7 bytes, so a minimum of 9 wins and the column gets 11.
    void headings(lxw_worksheet* s, const std::vector<std::string>& texts, std::vector<std::size_t> widths)
    {
        for (std::size_t c = 0; c < texts.size(); ++c) {
            widths[c] = std::max(widths[c], texts[c].size());
            check(worksheet_set_column(s, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                       static_cast<double>(std::min<std::size_t>(widths[c], 100) + 2),
                                       nullptr));
            check(worksheet_write_string(s, 0, static_cast<lxw_col_t>(c), texts[c].c_str(), m_heading));
        }
        worksheet_freeze_panes(s, 1, 0);
    }
    // Shown with that many decimals; the value itself is kept in full.
    lxw_format* decimals(int n)
    {
        // A new count starts as a null pointer in the map, so each count gets one format, shared
        // by the sheets: 3 gives "0.000", 0 gives "0". The workbook owns the formats.
        lxw_format*& f = m_decimals[n];
        if (!f) {
            f = workbook_add_format(m_book);
            const std::string pattern = n > 0 ? "0." + std::string(static_cast<std::size_t>(n), '0') : "0";
            format_set_num_format(f, pattern.c_str());
        }
        return f;
    }
    void close()
    {
        lxw_doc_properties properties {};
        properties.created = creationTime();
        check(workbook_set_properties(m_book, &properties));
        lxw_workbook* book = m_book;
        // workbook_close frees the workbook even when it reports an error. The member is cleared
        // first, or the destructor would close it again when check throws.
        m_book = nullptr;
        check(workbook_close(book));
    }

private:
    lxw_workbook* m_book = nullptr;
    lxw_format* m_heading = nullptr;
    std::map<int, lxw_format*> m_decimals;
};

void writeText(lxw_worksheet* s, lxw_row_t row, lxw_col_t column, std::string_view text)
{
    // An empty text leaves the cell unwritten. The copy supplies the terminating null that a
    // string_view need not have.
    if (!text.empty()) check(worksheet_write_string(s, row, column, std::string(text).c_str(), nullptr));
}

void writeTable(Book& book, const Table& t)
{
    const std::size_t rows = t.rowCount();
    // The heading takes one row, so 1048575 rows of data fit and 1048576 are refused before a
    // sheet is added.
    if (rows + 1 > static_cast<std::size_t>(kMaxSheetRows))
        throw std::invalid_argument("a sheet holds at most " + std::to_string(kMaxSheetRows - 1)
                                    + " rows; the " + std::string(TableKey(t.kind)) + " table has "
                                    + std::to_string(rows));
    lxw_worksheet* s = book.sheet(TableKey(t.kind));
    std::vector<std::string> heads;
    std::vector<std::size_t> widths(t.columns.size(), 9);
    for (const Column& c : t.columns) heads.push_back(HeadingText(c, t.unit));
    // Only the texts decide a width; the numbers fit the default.
    for (std::size_t r = 0; r < std::min<std::size_t>(rows, 200); ++r)
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            if (t.cell(r, c).quantity == Quantity::Text)
                widths[c] = std::max(widths[c], CellText(t.cell(r, c), ".").size());
    book.headings(s, heads, widths);
    for (std::size_t r = 0; r < rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            const Cell& cell = t.cell(r, c);
            const auto column = static_cast<lxw_col_t>(c);
            // A label, where there is one, replaces the text. A missing, infinite or NaN number
            // writes nothing.
            if (cell.quantity == Quantity::Text) {
                writeText(s, row, column, cell.label.empty() ? cell.text : cell.label);
            } else if (cell.number && std::isfinite(*cell.number)) {
                const int decimals = cell.quantity == Quantity::Count ? 0 : cell.decimals;
                check(worksheet_write_number(s, row, column, *cell.number, book.decimals(decimals)));
            }
        }
    }
}

void writeSettings(Book& book, const BuildSettings& settings, const Table& first)
{
    lxw_worksheet* s = book.sheet("settings");
    const std::vector<SettingRecord> records = SettingRecords(settings, first.moreSettings);
    std::vector<std::size_t> widths(3, 9);
    for (const SettingRecord& r : records) widths[0] = std::max(widths[0], r.key.size());
    book.headings(s, {"Setting", "Value", "Unit"}, widths);
    lxw_row_t row = 1;
    for (const SettingRecord& r : records) {
        writeText(s, row, 0, r.key);
        if (r.number && std::isfinite(*r.number))
            check(worksheet_write_number(s, row, 1, *r.number, nullptr));
        else
            writeText(s, row, 1, r.text);
        writeText(s, row, 2, r.unit);
        ++row;
    }
}

void writeNotes(Book& book, const std::vector<Table>& tables, const BuildSettings& settings)
{
    lxw_worksheet* s = book.sheet("notes");
    book.headings(s, {"Table", "Note"}, {11, 100});
    lxw_row_t row = 1;
    for (const Table& t : tables) {
        // The title line comes first, so a table with two notes takes three rows, each with the
        // table's key beside it.
        std::vector<std::string> lines {TitleLine(t, settings)};
        lines.insert(lines.end(), t.notes.begin(), t.notes.end());
        for (const std::string& line : lines) {
            writeText(s, row, 0, TableKey(t.kind));
            writeText(s, row, 1, line);
            ++row;
        }
    }
}

}  // namespace

std::string XlsxBytes(const std::vector<Table>& tables, const BuildSettings& settings)
{
    if (tables.empty()) throw std::invalid_argument("a workbook needs a table");
    // The order of these three matters: they are destroyed in reverse, so a Book closed by its
    // destructor after an exception still has its file and the C locale.
    const CNumbers numbers;
    const MemoryFile file;
    Book book(file.path());
    for (const Table& t : tables) writeTable(book, t);
    writeSettings(book, settings, tables.front());
    writeNotes(book, tables, settings);
    book.close();
    return file.bytes();
}

}  // namespace orvanta::workbook
