// The header that comes with each request and goes, unchanged, into every request sent on its behalf.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"

namespace oxel {

/// The size of a field that holds a GUID as text, with its terminator.
inline constexpr std::size_t GUID_TEXT_SIZE = 37;

/// The data id of a message that holds a header.
inline constexpr MessageId MSG_ID_REQUEST_HEADER = 0x20515;
inline constexpr MessageId MSG_ID_CONTEXT_ID = 0x207D3;

/// All zeros where there is no request to serve.
struct ScanRequestHeader {
    char ContextId[GUID_TEXT_SIZE] = {};
    alignas(4) char IdentityGuidA[GUID_TEXT_SIZE] = {};
    char IdentityGuidB[GUID_TEXT_SIZE] = {};
    alignas(4) WCHAR IdentityName[128] = {};
    std::uint32_t IdentityValue = 0;
    std::uint32_t IdentityWord1 = 0;
    std::uint32_t IdentityWord2 = 0;
    std::uint32_t IdentityWord3 = 0;
    std::byte reserved[528] = {};  ///< Not carried in messages.
};
static_assert(sizeof(ScanRequestHeader) == 916);
static_assert(offsetof(ScanRequestHeader, IdentityGuidA) == 40 && offsetof(ScanRequestHeader, IdentityGuidB) == 77);
static_assert(offsetof(ScanRequestHeader, IdentityName) == 116 && offsetof(ScanRequestHeader, IdentityValue) == 372);
static_assert(offsetof(ScanRequestHeader, IdentityWord1) == 376 && offsetof(ScanRequestHeader, IdentityWord2) == 380);
static_assert(offsetof(ScanRequestHeader, IdentityWord3) == 384 && offsetof(ScanRequestHeader, reserved) == 388);

}  // namespace oxel
