/*
 * Turns failures into a number with a description. ReportException rethrows the stored exception
 * to sort it by type and passes system errors on to ErrnoReport, which maps the errno to a number
 * and takes the words from standardDescription.
 */
#include "base/ErrorReport.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "base/RuntimeError.h"

namespace orvanta {

std::string ErrorReport::text() const
{
    return "Error Number " + std::to_string(number) + " : " + description;
}

ErrorReport ErrnoReport(int error)
{
    // As the window's listing save numbers a failed write.
    int number = err::PathFileAccess;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENODEV:
    case ENXIO:
        number = err::PathNotFound;
        break;
    case EACCES:
    case EPERM:
        number = err::PermissionDenied;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        number = err::DiskFull;
        break;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        number = err::BadFileName;
        break;
    default:
        break;
    }
    std::string description = standardDescription(number);
    // Only the fallback number gets the system's words: ENOSPC stays plain "Disk full". An errno
    // of 0 has nothing to add.
    if (number == err::PathFileAccess && error != 0)
        description += std::string(" (") + std::strerror(error) + ")";
    return {number, description};
}

ErrorReport ReportException(std::exception_ptr error)
{
    // The handlers for derived types must stand before the one for std::exception, which would
    // otherwise catch them first.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const RuntimeError& e) {
        return {e.number(), e.description()};
    } catch (const std::bad_alloc&) {
        return {err::OutOfMemory, standardDescription(err::OutOfMemory)};
    } catch (const std::system_error& e) {
        // Only in these two categories is the value an errno; a code of another category would be
        // misread by ErrnoReport.
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
            return ErrnoReport(e.code().value());
        return {kInternalError, e.what()};
    } catch (const std::exception& e) {
        return {kInternalError, e.what()};
    } catch (...) {
        return {kInternalError, "unknown error"};
    }
    // Reached only with a null pointer, since each handler returns.
    return {kInternalError, "unknown error"};
}

}  // namespace orvanta
