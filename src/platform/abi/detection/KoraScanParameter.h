// The detection record of one scanned object, as the action manager reads it.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Digests.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Status.h"
#include "platform/abi/detection/ActionCode.h"
#include "platform/abi/engines/KoraCallbacks.h"
#include "platform/abi/module/AccessEvent.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {

enum class RecordFlag : std::uint32_t {
    Impersonated = 0x1,
    AwaitsFirstAction = 0x2,
    MemberActionAllowed = 0x4,
    AggressiveScanAllowed = 0x8,
    AggressiveOrdinary = 0x10,  ///< With FoundByAggressiveScan: during an ordinary scan.
    AggressiveTask = 0x20,      ///< With FoundByAggressiveScan: during the aggressive-scan task.
    FoundByAggressiveScan = 0x40,
    Detected = 0x80,
    GenericScan = 0x4000,
    FromRescueDisk = 0x8000,
    RecordMarkA = 0x20000,  ///< This mark and the next are the requester's, passed on to the action manager.
    RecordMarkB = 0x80000,
};

enum class ThreatType : std::uint32_t {
    Unknown = 0,
    Virus = 100,
    Spyware = 101,
    Cookie = 102,
    Trojan = 103,
    Packer = 104,
    Generic = 105,
    Other = 106,
    BootSector = 107,
    MoltLevel1 = 109,
    MoltLevel2 = 110,
    MoltLevel3 = 111,
    MoltLevel4 = 112,
    UserDefinedUdf = 113,
    UserDefinedCdf = 114,
    TrojanCleanup = 500,
    InfectedArchive = 600,  ///< No detection of its own; its members' results are in the record's message.
    HandledArchive = 601,   ///< The same, after the engine acted on it.
    Unscannable = 602,
};

/// 1 to 4 for the MOLT types, otherwise 0.
constexpr std::uint32_t MoltLevelOf(ThreatType type) {
    if (type < ThreatType::MoltLevel1 || type > ThreatType::MoltLevel4) {
        return 0;
    }
    return ToUnderlying(type) - ToUnderlying(ThreatType::MoltLevel1) + 1;
}

struct Threat {
    ThreatType type = ThreatType::Unknown;
    WCHAR wszName[65] = {};
    WCHAR wszTypeName[65] = {};  ///< The cleanup engine puts a second name here.
};

enum class ResourceType : std::uint32_t {
    Unknown = 0,
    File = 1,
    Process = 2,
    Registry = 3,
    BootSector = 4,
    Cookie = 5,
    System = 6,
    MasterBootRecord = 7,
    AlternateStream = 8,
};

enum class ResourceFlag : std::uint32_t {
    SnareGate = 0x1,
    Cleanable = 0x2,
    SystemClean = 0x4,
    Archive = 0x8,  ///< An archive member, or a file of which one was reported.
    OleEmbedded = 0x10,
    ScannedByHandle = 0x40,
    ScannedInMemory = 0x80,
    ReportsSent = 0x100,
};

/// What was scanned. The same block, on its own, is one resource report.
struct ResourceBlock {
    std::uint32_t reserved = 0;
    DeviceType deviceType{};  ///< The raw event's; a boot scan puts the kind of its drive here.
    ResourceType nType = ResourceType::Unknown;
    Flags<ResourceFlag> flags;
    const WCHAR* pwszLocation = nullptr;  ///< For a member: the outermost archive.
    const WCHAR* pwszProcessImagePath = nullptr;
    const WCHAR* pwszMemberPath = nullptr;
    TaskRecord* request = nullptr;
    bool hasSha1 = false;
    Sha1Digest sha1{};
    std::uint16_t fileType = 0;
    std::uint16_t fileSubtype = 0;
    std::int32_t engineStatus = 0;
    bool hasMd5 = false;
    Md5Digest md5{};
    bool hasSha256 = false;
    Sha256Digest sha256{};
    std::uint64_t fileSize = 0;
    std::array<SignerSlot, MAX_SIGNERS> signers{};
    std::uint32_t nObjectProcessId = 0;
};
static_assert(offsetof(ResourceBlock, flags) == 12 && offsetof(ResourceBlock, pwszLocation) == 16 &&
              offsetof(ResourceBlock, request) == 40 && offsetof(ResourceBlock, sha1) == 49 &&
              offsetof(ResourceBlock, fileType) == 70 && offsetof(ResourceBlock, engineStatus) == 76 &&
              offsetof(ResourceBlock, md5) == 81 && offsetof(ResourceBlock, sha256) == 98 &&
              offsetof(ResourceBlock, fileSize) == 136 && offsetof(ResourceBlock, signers) == 144 &&
              offsetof(ResourceBlock, nObjectProcessId) == 5304);

enum class ResultFlag : std::uint32_t {
    RebootRequired = 0x1,
    QuarantineArchive = 0x2,  ///< A member asked for quarantine.
    GenericClean = 0x4,
    Infector = 0x8,  ///< The process that infected another file.
    MoreToClean = 0x10,
    RealtimeArchive = 0x100,
};

/// What was tried and what is to be done. The action manager writes its decision into nSuggestedAction.
struct ActionResult {
    std::int32_t layer = 0;
    KoraCallbackId callbackId = KoraCallbackId::None;
    ActionCode nPreviousAction = ActionCode::Pass;
    Status nPreviousActionResult{};
    ActionCode nAction = ActionCode::Pass;
    Status nActionResult{};
    ActionCode nSuggestedAction = ActionCode::Pass;
    Flags<ResultFlag> flags;

    /// Makes the action and its result the previous ones.
    void RetireAction() { SetPrevious(nAction, nActionResult); }

    void SetPrevious(ActionCode action, Status status) {
        nPreviousAction = action;
        nPreviousActionResult = status;
    }

    void SetOutcome(ActionCode action, Status status, ActionCode suggestion) {
        nAction = action;
        nActionResult = status;
        nSuggestedAction = suggestion;
    }

    /// The action is decided, and counts as failed until the action manager has taken it.
    void SetPending(ActionCode action) { SetOutcome(action, OXEL_ERR_FAIL, action); }
};
static_assert(sizeof(ActionResult) == 32);

enum class BackupFlag : std::uint32_t {
    BackupPresent = 0x1,
    EnvironmentInfected = 0x1,  ///< The same bit, in a record of the cleanup engine.
    MemberLeftAlone = 0x2,      ///< An archive member was reported without an action on it.
};

enum class EngineType : std::uint32_t {
    None = 0,
    Kora = 1,
    Rve = 2,
    Pelo = 3,
    PeDif = 10,
};

/// The engine and the patterns that made the detection.
struct DetectionInfo {
    std::uint32_t reserved0 = 0;
    EngineType nEngineType = EngineType::None;
    std::uint32_t nMajor = 0;
    std::uint32_t nMinor = 0;
    std::uint32_t nBuildNo = 0;
    std::uint32_t nRevision = 0;
    std::uint32_t patterns[5] = {};  ///< The main pattern first; for the spyware engine its major and minor version.
    std::uint32_t reserved44 = 0;
};
static_assert(sizeof(DetectionInfo) == 48);

struct RawResult {
    std::uint32_t reserved = 0;
    EngineType nType = EngineType::None;
    const void* item = nullptr;  ///< The cleanup engine's clean-tool token, or the spyware engine's item.
    std::uint32_t itemSize = 0;
    DetectionInfo detection_info;
};
static_assert(sizeof(RawResult) == 72 && offsetof(RawResult, detection_info) == 20);

inline constexpr std::int32_t LEVEL_UNSET = -100;
inline constexpr std::uint32_t NO_EVENT_ID = 0xFFFFFFFF;

/// The first versions of the record that have these fields.
inline constexpr std::uint32_t RECORD_VERSION_PROCESS_CHAIN = 3;
inline constexpr std::uint32_t RECORD_VERSION_REMOTE_ACCESS = 4;
inline constexpr std::uint32_t RECORD_VERSION_TIME_IN_MS = 5;

/// A plain record: copying it shares the message and the process chain. ScopedScanParameter owns them.
struct KoraScanParameter {
    std::uint32_t nVersion = 6;
    std::int64_t tScanTime = 0;
    Flags<RecordFlag> flag;
    std::uint32_t nSubjectProcessId = 0;
    std::uint32_t nSubjectThreadId = 0;
    Threat threat;
    ResourceBlock resource;
    ActionResult result;
    const WCHAR* pwszBackupPath = nullptr;
    Flags<BackupFlag> backupFlags;
    RawResult raw_result;
    DataHandle message{};  ///< See DetectionMessage.h. The record's texts point into it once they are bound.
    const WCHAR* pwszDomain = nullptr;
    const WCHAR* pwszAccount = nullptr;
    std::int64_t tFileCreationTime = 0;
    std::int64_t tFileModificationTime = 0;
    Sha1Digest szDefListSha1{};  ///< Of the chosen KoraSuggestedAction.
    std::uint64_t nSize = 5912;
    const char* pszRelevantName = nullptr;
    std::int32_t iConfidence = 0;
    std::vector<ProcessChainRecord>* processChain = nullptr;
    std::uint32_t eventId = NO_EVENT_ID;
    bool remoteAccess = false;
    std::int32_t detectionLevel = LEVEL_UNSET;
    std::int32_t preventionLevel = LEVEL_UNSET;
    char correlationId[37] = {};
    const char* xdrContext = nullptr;
    std::uint64_t ullFileModificationTimeInMS = 0;
    std::int32_t reserved5904 = -1;
    std::int32_t reserved5908 = 0;
};
static_assert(sizeof(KoraScanParameter) == 5912 && offsetof(KoraScanParameter, flag) == 16 &&
              offsetof(KoraScanParameter, threat) == 28 && offsetof(KoraScanParameter, resource) == 296 &&
              offsetof(KoraScanParameter, result) == 5608 && offsetof(KoraScanParameter, pwszBackupPath) == 5640 &&
              offsetof(KoraScanParameter, backupFlags) == 5648 && offsetof(KoraScanParameter, raw_result) == 5656 &&
              offsetof(KoraScanParameter, message) == 5728 && offsetof(KoraScanParameter, pwszDomain) == 5744 &&
              offsetof(KoraScanParameter, tFileCreationTime) == 5760 &&
              offsetof(KoraScanParameter, szDefListSha1) == 5776 && offsetof(KoraScanParameter, nSize) == 5800 &&
              offsetof(KoraScanParameter, processChain) == 5824 && offsetof(KoraScanParameter, eventId) == 5832 &&
              offsetof(KoraScanParameter, detectionLevel) == 5840 &&
              offsetof(KoraScanParameter, correlationId) == 5848 && offsetof(KoraScanParameter, xdrContext) == 5888 &&
              offsetof(KoraScanParameter, ullFileModificationTimeInMS) == 5896);
static_assert(offsetof(KoraScanParameter, threat.wszName) == 32 && offsetof(KoraScanParameter, resource.nType) == 304 &&
              offsetof(KoraScanParameter, result.callbackId) == 5612 &&
              offsetof(KoraScanParameter, result.nPreviousAction) == 5616 &&
              offsetof(KoraScanParameter, result.nActionResult) == 5628 &&
              offsetof(KoraScanParameter, result.nSuggestedAction) == 5632);

}  // namespace oxel
