// What Windows' C run-time offers beyond this system's: 16-bit wide text and its own extensions.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include <minwindef.h>

using errno_t = int;
using __time64_t = std::int64_t;  // NOLINT(bugprone-reserved-identifier)

// Overloads of the C library's functions; call them without "std::". Case does not depend on the locale.
WCHAR towlower(WCHAR character);
WCHAR towupper(WCHAR character);
std::size_t wcslen(const WCHAR* text);
std::size_t wcsnlen(const WCHAR* text, std::size_t limit);

extern "C" {
int _wcsicmp(const WCHAR* left, const WCHAR* right);
int _wcsnicmp(const WCHAR* left, const WCHAR* right, std::size_t limit);

/// %s and %c are wide, %S and %C narrow; "l" is 32 bits, "I64" and "I" are 64. Gives -1 and an empty text when the
/// result does not fit or the format is invalid, which it is with %n.
int vswprintf_s(WCHAR* buffer, std::size_t capacity, const WCHAR* format, va_list arguments);
int swprintf_s(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...);

__time64_t _time64(__time64_t* time);

/// -1 for a time before 1970 or after the year 3000.
__time64_t _mktime64(std::tm* localTime);

/// As in the CRT, declared only where _CRT_RAND_S is defined before the first include.
#ifdef _CRT_RAND_S
errno_t rand_s(unsigned int* value);
#endif
}
