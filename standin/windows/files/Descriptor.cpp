/*
 * Turns the outcome of a host call into the Windows convention. A negative result has its errno
 * looked up in a table, and the match becomes the thread's last error.
 */
#include "standin/windows/files/Descriptor.h"

#include <cerrno>

#include "standin/windows/core/Errors.h"

namespace oxel::standin {
namespace {

constexpr std::pair<int, DWORD> WINDOWS_ERRORS[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EWOULDBLOCK, ERROR_OPLOCK_BREAK_IN_PROGRESS},  // Somebody holds a lease on the file.
    {ENXIO, ERROR_CANT_ACCESS_FILE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EFAULT, ERROR_NOACCESS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EIO, ERROR_IO_DEVICE},
};

}  // namespace

// Call it straight after the host call, before anything else can change errno.
bool HostCallSucceeded(ssize_t result) {
    if (result >= 0) {
        return true;
    }
    for (const auto& [hostError, error] : WINDOWS_ERRORS) {
        if (hostError == errno) {
            return Fail(error);
        }
    }
    // An errno outside the table still sets an error, so a failure does not leave an older last
    // error standing.
    return Fail(ERROR_GEN_FAILURE);
}

}  // namespace oxel::standin
