// UUIDs.
#pragma once

#include <minwindef.h>

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_CSTR = unsigned char*;

inline constexpr RPC_STATUS RPC_S_OK = 0;
inline constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
inline constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;

extern "C" {
RPC_STATUS UuidCreate(UUID* uuid);
RPC_STATUS UuidToStringA(const UUID* uuid, RPC_CSTR* text);
RPC_STATUS RpcStringFreeA(RPC_CSTR* text);
}
