// Reads the access mask of a request to open a file.
#pragma once

#include <windows.h>

#include "platform/abi/module/FileAccessFlags.h"

namespace oxel {

/// A mask that names no right at all counts as reading, writing and executing.
[[nodiscard]] constexpr FileAccessFlags DecodeFileAccessMask(DWORD desiredAccess, DWORD shareAccess) {
    constexpr DWORD GENERIC_RIGHTS = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;
    constexpr DWORD SPECIFIC_RIGHTS = 0xFFFF;
    const auto asksFor = [desiredAccess](DWORD rights) { return (desiredAccess & rights) != 0; };
    const bool sharesDelete = (shareAccess & FILE_SHARE_DELETE) != 0;
    if (!asksFor(GENERIC_RIGHTS | SPECIFIC_RIGHTS | DELETE)) {
        return {true, true, true, sharesDelete};
    }
    return {asksFor(GENERIC_ALL | GENERIC_READ | FILE_READ_DATA),
            asksFor(GENERIC_ALL | GENERIC_WRITE | FILE_WRITE_DATA),
            asksFor(GENERIC_ALL | GENERIC_EXECUTE | FILE_EXECUTE), asksFor(DELETE) && sharesDelete};
}

}  // namespace oxel
