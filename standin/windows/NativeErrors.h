// The Windows errors of the statuses that the native file calls give. The Linux stand-in's ntdll answers with them,
// and a test program on Windows fails a native call with them as the stand-in would.
#pragma once

#include <windows.h>

#include <ntstatus.h>

#include <utility>

#include "platform/SdkNames.h"

namespace oxel::standin {

inline constexpr std::pair<NTSTATUS, DWORD> NATIVE_ERRORS[] = {
    {STATUS_SUCCESS, ERROR_SUCCESS},
    {STATUS_OPLOCK_BREAK_IN_PROGRESS, ERROR_OPLOCK_BREAK_IN_PROGRESS},
    {STATUS_WAIT_FOR_OPLOCK, ERROR_WAIT_FOR_OPLOCK},
    {STATUS_NOT_IMPLEMENTED, ERROR_INVALID_FUNCTION},
    {STATUS_OPLOCK_NOT_GRANTED, ERROR_OPLOCK_NOT_GRANTED},
    {STATUS_CANNOT_BREAK_OPLOCK, ERROR_CANNOT_BREAK_OPLOCK},
    {STATUS_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
    {STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
};

/// The statuses of this facility carry a Windows error in their low half.
inline constexpr DWORD WRAPPED_ERROR = 0xC0070000;
inline constexpr DWORD ERROR_BITS = 0xFFFF;

/// The status that a native call gives for a Windows error.
constexpr NTSTATUS NativeStatusOf(DWORD error) {
    for (const auto& [status, equivalent] : NATIVE_ERRORS) {
        if (equivalent == error) {
            return status;
        }
    }
    return static_cast<NTSTATUS>(error > ERROR_BITS ? error : WRAPPED_ERROR | error);
}

}  // namespace oxel::standin
