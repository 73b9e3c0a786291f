// The query of the reputation service: how a file is rated, how common it is and how long it has been known.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Digests.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/Status.h"

namespace oxel {

inline constexpr CommandId CMD_CENSUS_QUERY = 0x2E900003;

/// A value below OXEL_QVREP_FR_UNKNOWN is the status of a failed query.
enum CensusRating : std::int32_t {
    OXEL_QVREP_FR_NOT_ANSWERED = static_cast<std::int32_t>(0xE00DF001),
    OXEL_QVREP_FR_UNKNOWN = -1,
    OXEL_QVREP_FR_NORMAL = 1,
    OXEL_QVREP_FR_MALICIOUS = 2,
};

struct CensusQueryRequest {
    const WCHAR* path = nullptr;
    Md5Digest md5{};
    Sha1Digest sha1{};
    std::uint32_t reserved = 0;
};
static_assert(sizeof(CensusQueryRequest) == 48 && offsetof(CensusQueryRequest, sha1) == 24);

struct CensusQueryReply {
    CensusRating nFrRating = OXEL_QVREP_FR_NOT_ANSWERED;
    std::uint32_t ui32Prevalence = 0;
    std::uint32_t ui32Maturity = 0;
    std::uint8_t reserved12[24] = {};
    Status status = OXEL_ERR_FAIL;
    std::uint32_t layoutDate = 20170307;
    std::uint32_t layoutVersion = 2;
    std::uint8_t reserved48[512] = {};
};
static_assert(sizeof(CensusQueryReply) == 560 && offsetof(CensusQueryReply, status) == 36);

}  // namespace oxel
