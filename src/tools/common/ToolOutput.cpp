#include "tools/common/ToolOutput.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <new>
#include <system_error>

namespace orvanta {

int WriteChecked(std::ostream& out, std::string_view text)
{
    if (!out) return EIO;
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.flush();
    if (out) return 0;
    return errno != 0 ? errno : EIO;
}

bool IsShortOption(std::string_view arg)
{
    if (arg.size() < 2 || arg[0] != '-') return false;
    const char c = arg[1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int RunReportingErrors(std::ostream& err, const std::function<int()>& work, std::string_view prefix)
{
    try {
        return work();
    } catch (...) {
        err << prefix << ReportException(std::current_exception()).text() << '\n';
    }
    return kExitRuntimeError;
}

namespace {

// The length of the UTF-8 sequence starting at text[i], 0 when it is not a valid one.
std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

std::string EchoText(std::string_view text, std::size_t maxChars)
{
    static const char* const hex = "0123456789abcdef";
    std::string out;
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (chars == maxChars) {
            out += "... (" + std::to_string(text.size() - i) + " more bytes)";
            break;
        }
        const auto u = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8Length(text, i);
        if (text[i] == '\n') {
            out += "\\n";
        } else if (text[i] == '\r') {
            out += "\\r";
        } else if (text[i] == '\t') {
            out += "\\t";
        } else if (text[i] == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u == 0x7F || n == 0) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else if (n == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls (U+0080..U+009F) steer terminals too.
            const auto c = static_cast<unsigned char>(text[i + 1]);
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            i += 2;
            ++chars;
            continue;
        } else {
            out.append(text.substr(i, n));
            i += n;
            ++chars;
            continue;
        }
        ++i;
        ++chars;
    }
    return out;
}

std::string UseUserLocale()
{
    std::setlocale(LC_ALL, "");
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point : ".";
}

}  // namespace orvanta
