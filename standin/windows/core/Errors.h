// How the stand-in's calls fail, by themselves or because a test asked. For the stand-in's own sources.
#pragma once

#include <optional>
#include <string_view>

#include <windows.h>

namespace oxel::standin {

/// Sets the last error and gives the call's failure value: `return Fail(ERROR_INVALID_PARAMETER);`.
template <class Result = BOOL>
Result Fail(DWORD error, Result result = {}) {
    SetLastError(error);
    return result;
}

/// The error that a `ScopedFault` wants this call to fail with. One atomic load while none exists.
/// The subject is what the call works on (a path, a key, a name).
std::optional<DWORD> InjectedError(std::string_view call, std::basic_string_view<WCHAR> subject = {});

/// Whether any `ScopedFault` exists: for a call whose subject takes work to spell.
bool AnyFault();

/// For calls that report through the last error, which it sets: `if (FaultInjected(__func__, path)) return FALSE;`.
inline bool FaultInjected(std::string_view call, std::basic_string_view<WCHAR> subject = {}) {
    const std::optional<DWORD> error = InjectedError(call, subject);
    return error && Fail(*error, true);
}

}  // namespace oxel::standin
