// The statuses of the native calls.
#pragma once

#include <minwindef.h>

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_OPLOCK_BREAK_IN_PROGRESS = 0x108;
inline constexpr NTSTATUS STATUS_WAIT_FOR_OPLOCK = 0x367;
inline constexpr auto STATUS_NOT_IMPLEMENTED = static_cast<NTSTATUS>(0xC0000002);
inline constexpr auto STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022);
inline constexpr auto STATUS_SHARING_VIOLATION = static_cast<NTSTATUS>(0xC0000043);
inline constexpr auto STATUS_OPLOCK_NOT_GRANTED = static_cast<NTSTATUS>(0xC00000E2);
inline constexpr auto STATUS_CANNOT_BREAK_OPLOCK = static_cast<NTSTATUS>(0xC0000909);
