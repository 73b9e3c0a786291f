// Commands of the behaviour-monitoring engine, and their records.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Digests.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/module/AccessEvent.h"
#include "platform/abi/services/EventProcessor.h"

namespace oxel {

/// In: a RampartDetectionReport. No out.
inline constexpr CommandId CMD_RAMPART_DETECTION_REPORT = 0x20320021;

/// The bit of OXEL_CFG_RAMPART_REG_AM_DETECTION_ENABLE that asks for these reports.
inline constexpr std::uint64_t RAMPART_WANTS_DETECTIONS = 0x1;

/// Tells of a real-time detection and of the access that led to it. What it points to is valid during the call only.
struct RampartDetectionReport {
    std::int64_t tDetectionTime = 0;
    const WCHAR* pwszFilePath = nullptr;
    const WCHAR* pwszThreatName = nullptr;
    Sha1Digest byteFileSha1{};
    std::uint32_t ulSubjectPid = 0;
    SYSTEMTIME accessTime{};
    AccessType ulAccessType = AccessType::None;
    std::uint32_t bStandalone = 0;  ///< 0 for an archive member.
    Flags<FileOptionFlag> ulFileOptionFlags;
    std::uint32_t ulImpersonationSidLength = 0;
    const void* impersonationSid = nullptr;
    std::uint32_t shareNameLength = 0;  ///< The share and the address are those of a client on another machine.
    const WCHAR* pcwszShareName = nullptr;
    std::uint32_t ulIpLength = 0;
    const void* clientAddress = nullptr;
};
static_assert(sizeof(RampartDetectionReport) == 120 && offsetof(RampartDetectionReport, ulSubjectPid) == 44);
static_assert(offsetof(RampartDetectionReport, ulAccessType) == 64 &&
              offsetof(RampartDetectionReport, impersonationSid) == 80 &&
              offsetof(RampartDetectionReport, pcwszShareName) == 96 &&
              offsetof(RampartDetectionReport, clientAddress) == 112);

/// In: a RampartPemRequest. No out, and the status says nothing: the action word is the whole answer.
inline constexpr CommandId CMD_RAMPART_PEM_TASK = 0x2032001A;

/// The meanings are the engine's; these names say what the module makes of each.
enum RampartAction : std::uint32_t {
    OXEL_RAMPART_ENG_ACT_NONE = 0,
    OXEL_RAMPART_ENG_ACT_PENDING = 1,
    OXEL_RAMPART_ENG_ACT_DENY = 2,
    OXEL_RAMPART_ENG_ACT_REFUSE = 4,
    // From the first to the last, the word itself is the requester's verdict.
    OXEL_RAMPART_ENG_ACT_FIRST_RELAYED = 5,
    OXEL_RAMPART_ENG_ACT_LAST_RELAYED = 8,
};

struct RampartPemRequest {
    PlatformEvent* event = nullptr;
    RampartAction* action = nullptr;  ///< The engine fills it.
};
static_assert(sizeof(RampartPemRequest) == 16);

}  // namespace oxel
