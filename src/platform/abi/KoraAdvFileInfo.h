// The advanced file information ("AFI") that the virus-scan engine passes during a scan: a chain of typed records,
// each of which begins with a KORAFI_HEADER.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"
#include "platform/abi/KoraEngine.h"

namespace oxel {

enum AfiId : std::uint32_t {
    AFI_FIRST_ID = 1,
    AFI_LAYER_BGN_ID = 7,
    AFI_LAYER_END_ID = 8,
    AFI_BGNEXTRACT_ID = 17,
    AFI_SOURCE_QUERY_ID = 24,
    AFI_PW_PROTECT_ID = 25,
    AFI_LM_PARENT_PROC_INFO_ID = 35,
    AFI_RATIONAL_SCAN_ID = 46,
    AFI_COORDINATION_CTX_ID = 47,
    AFI_LAST_ID = 48,
};

inline constexpr std::uint32_t AFI_STATUS_VALID = 1;

struct KORAFI_HEADER {
    AfiId id{};
    std::uint32_t version = 1;
    std::uint32_t status = AFI_STATUS_VALID;
    std::uint32_t payloadSize = 0;  ///< Bytes behind the header.
    KORAFI_HEADER* next = nullptr;
};
static_assert(sizeof(KORAFI_HEADER) == 24);

/// The engine's state, as passed to every call.
struct KoraAfiContext {
    std::uint8_t reserved[2264] = {};
    std::int32_t layerDepth = 0;  ///< Kept by the callback.
};

/// Answers 0 when it dealt with a record of the chain, 1 when it did not.
using KoraAdvFileInfoCallback = std::uint32_t (*)(KoraAfiContext*, KORAFI_HEADER*, KoraCallbackData*);

/// The record that ends a layer is a bare header.
struct KORAFI_LAYER_BGN {
    KORAFI_HEADER header{.id = AFI_LAYER_BGN_ID, .payloadSize = 16};
    std::uint32_t reserved = 0;
    std::int32_t fileType = 0;
    std::int32_t fileSubtype = 0;
};
static_assert(offsetof(KORAFI_LAYER_BGN, fileType) == 28 && offsetof(KORAFI_LAYER_BGN, fileSubtype) == 32);

enum class KoraExtractFlag : std::uint32_t {
    Attachment = 0x8000,  ///< A password on this layer concerns the e-mail that encloses it.
};

struct KoraExtractInfo {
    std::uint16_t fileType = 0;
    std::uint16_t fileSubtype = 0;
    std::uint32_t reserved = 0;
    Flags<KoraExtractFlag> flags;
};
static_assert(offsetof(KoraExtractInfo, flags) == 8);

struct KORAFI_BGNEXTRACT {
    KORAFI_HEADER header{.id = AFI_BGNEXTRACT_ID, .payloadSize = 16};
    std::uint64_t reserved = 0;
    const KoraExtractInfo* info = nullptr;
};
static_assert(offsetof(KORAFI_BGNEXTRACT, info) == 32);

/// Sent when the current layer could not be opened without a password.
struct KORAFI_PW_PROTECT {
    KORAFI_HEADER header{.id = AFI_PW_PROTECT_ID, .payloadSize = 8};
    std::uint32_t protection = 0;
};
static_assert(offsetof(KORAFI_PW_PROTECT, protection) == 24);

}  // namespace oxel
