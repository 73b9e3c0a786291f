// Security identifiers as text.
#pragma once

#include <windows.h>

/// The caller frees the text with `LocalFree`.
extern "C" BOOL ConvertSidToStringSidW(PSID sid, WCHAR** text);
