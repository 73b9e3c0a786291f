// What a file-system driver can do with files and an ordinary program cannot; for the siblings and for tests.
#pragma once

#include <windows.h>

#include "platform/WString.h"

namespace oxel::standin {

/// As `CreateFileW`, but no share mode stands in its way and it imposes none.
HANDLE OpenDespiteSharing(const WCHAR* path, DWORD access, DWORD disposition, DWORD flags);

/// As `SetFileAttributesW`, on an open file.
BOOL SetAttributesByHandle(HANDLE file, DWORD attributes);

/// As `SetFileAttributesW`, but also for the attributes that the file system keeps to itself (encrypted, sparse,
/// recall). The host has a place for read-only alone: the others last as long as the process.
BOOL ForceAttributes(WStringView path, DWORD attributes);

}  // namespace oxel::standin
