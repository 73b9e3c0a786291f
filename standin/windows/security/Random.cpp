// Random numbers and UUIDs, from the kernel's generator.

#define _CRT_RAND_S

#include <rpc.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iterator>
#include <utility>

#include "standin/windows/core/Errors.h"

using namespace oxel::standin;

namespace {

/// Fills the buffer from the kernel's generator, which may hand out a large request in parts.
bool FillRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<BYTE*>(buffer);
    while (size > 0) {
        const ssize_t taken = getrandom(bytes, size, 0);
        if (taken < 0 && errno != EINTR) {
            return false;
        }
        if (taken > 0) {
            bytes += taken;
            size -= static_cast<std::size_t>(taken);
        }
    }
    return true;
}

/// Every scanned file gets a UUID, so a thread fetches a page of them at a time: one system call every 256 files.
/// Each UUID is handed out once.
bool TakeRandomBits(UUID& uuid) {
    thread_local std::array<UUID, 256> stock;
    thread_local std::size_t left = 0;
    if (left == 0) {
        if (!FillRandom(stock.data(), sizeof stock)) {
            return false;
        }
        left = stock.size();
    }
    uuid = stock[--left];
    return true;
}

/// Writes all the digits of the number's type, and returns their end.
template <typename Number>
BYTE* WriteHex(BYTE* out, Number number) {
    for (int shift = 8 * sizeof number - 4; shift >= 0; shift -= 4) {
        *out++ = "0123456789abcdef"[(number >> shift) & 0xF];
    }
    return out;
}

}  // namespace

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
    if (!TakeRandomBits(*uuid)) {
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
    BYTE* out = WriteHex(*text, uuid->Data1);
    for (const WORD group : {uuid->Data2, uuid->Data3}) {
        *out++ = '-';
        out = WriteHex(out, group);
    }
    for (std::size_t index = 0; index < std::size(uuid->Data4); ++index) {
        if (index == 0 || index == 2) {
            *out++ = '-';
        }
        out = WriteHex(out, uuid->Data4[index]);
    }
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(RPC_CSTR* text) {
    LocalFree(std::exchange(*text, nullptr));
    return RPC_S_OK;
}
