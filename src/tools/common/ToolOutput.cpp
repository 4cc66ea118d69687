#include "tools/common/ToolOutput.h"

#include <cerrno>
#include <clocale>
#include <exception>
#include <new>

#include "fit/RuntimeError.h"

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

int RunReportingErrors(std::ostream& err, const std::function<int()>& work)
{
    int number = 0;
    std::string description;
    try {
        return work();
    } catch (const RuntimeError& e) {
        number = e.number();
        description = e.description();
    } catch (const std::bad_alloc&) {
        number = err::OutOfMemory;
        description = standardDescription(number);
    } catch (const std::exception& e) {
        // Not expected once the input is checked; reported rather than ending in abort().
        number = err::InvalidProcedureCall;
        description = e.what();
    }
    err << "Error Number " << number << " : " << description << '\n';
    return 1;
}

std::string UseUserLocale()
{
    std::setlocale(LC_ALL, "");
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point : ".";
}

}  // namespace orvanta
