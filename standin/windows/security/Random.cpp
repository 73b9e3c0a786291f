// Random numbers and UUIDs, from the kernel's generator.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "standin/windows/core/Errors.h"

using namespace oxel::standin;

errno_t rand_s(unsigned int* value) {
    if (const auto error = InjectedError(__func__)) {
        return static_cast<errno_t>(*error);
    }
    return getentropy(value, sizeof(*value)) == 0 ? 0 : errno;
}

RPC_STATUS UuidCreate(UUID* uuid) {
    if (const auto error = InjectedError(__func__)) {
        return static_cast<RPC_STATUS>(*error);
    }
    if (getentropy(uuid, sizeof(*uuid)) != 0) {
        return RPC_S_UUID_NO_ADDRESS;
    }
    // Version 4 and the variant of RFC 4122.
    uuid->Data3 = static_cast<WORD>((uuid->Data3 & 0x0FFF) | 0x4000);
    uuid->Data4[0] = static_cast<BYTE>((uuid->Data4[0] & 0x3F) | 0x80);
    return RPC_S_OK;
}

RPC_STATUS UuidToStringA(const UUID* uuid, RPC_CSTR* text) {
    if (const auto error = InjectedError(__func__)) {
        return static_cast<RPC_STATUS>(*error);
    }
    constexpr std::size_t SIZE = sizeof("00000000-0000-0000-0000-000000000000");
    *text = static_cast<RPC_CSTR>(LocalAlloc(LPTR, SIZE));
    if (!*text) {
        return RPC_S_OUT_OF_MEMORY;
    }
    const BYTE* tail = uuid->Data4;
    std::snprintf(reinterpret_cast<char*>(*text), SIZE, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid->Data1,
                  uuid->Data2, uuid->Data3, tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], tail[6], tail[7]);
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(RPC_CSTR* text) {
    LocalFree(std::exchange(*text, nullptr));
    return RPC_S_OK;
}
