// Stands in for the platform's installation library.
#pragma once

#include <windows.h>

class TiXmlDocument;

extern "C" {

/// The installation folder, without a closing backslash. False when it is unknown or does not fit.
bool GetInstalledFolder(WCHAR* folder, DWORD capacity) noexcept;

/// Whether the path lies on the App-V drive, which only the Office service can read.
bool IsAppV_Drive(const WCHAR* path) noexcept;

/// False, and the ids unchanged, when the service is not running.
bool GetMsOfficeServiceId(DWORD& threadId, DWORD& processId) noexcept;

/// False when the file cannot be read or is not well-formed.
bool TiXmlLoadFile(TiXmlDocument& document, const WCHAR* path) noexcept;
}
