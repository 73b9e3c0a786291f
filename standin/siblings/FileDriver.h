// What the raw file access sibling does with files that an ordinary program cannot, as far as each system lets it.
#pragma once

#include <windows.h>

namespace oxel::standin {

// On Linux the Windows stand-in defines both; on Windows the system does what it can.

/// As CreateFileW, asking for every sharing. On Linux no share mode stands in its way; on Windows, without a
/// file-system driver, one that another program holds still refuses it, and the file goes unscanned rather than seen as
/// clean.
HANDLE OpenDespiteSharing(const WCHAR* path, DWORD access, DWORD disposition, DWORD flags);

/// As SetFileAttributesW, on an open file.
BOOL SetAttributesByHandle(HANDLE file, DWORD attributes);

}  // namespace oxel::standin
