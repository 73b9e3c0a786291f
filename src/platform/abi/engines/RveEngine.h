// Commands of the cleanup engine, which scans and cleans by itself and tells of its work in events, and their records.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Organizer.h"
#include "platform/abi/detection/ActionCode.h"

namespace oxel {

struct GrxEventContext;  // The module's state of one scan. The engine only hands it back.
struct TaskRecord;

inline constexpr CommandId OXEL_RVE_SCAN_VA = 0;          ///< In: an RveVaScanRequest.
inline constexpr CommandId OXEL_RVE_SCAN_TROJAN = 1;      ///< In: an RveTrojanScanRequest.
inline constexpr CommandId OXEL_RVE_SCAN_DETECTION = 10;  ///< In: an RveDetectionRequest.

// In: a pointer to the scan's tracking id, which is a `const char*`.
inline constexpr CommandId OXEL_RVE_STOP_SCAN = 4;
inline constexpr CommandId OXEL_RVE_RESUME_SCAN = 5;
inline constexpr CommandId OXEL_RVE_PAUSE_SCAN = 6;

// No in. Out: an RveVersionReply.
inline constexpr CommandId OXEL_RVE_GET_ENGINE_INFO = 0xB;
inline constexpr CommandId OXEL_RVE_GET_PATTERN_INFO = 0xC;

struct RveVersionReply {
    WCHAR* text = nullptr;
    std::uint32_t capacity = 0;
};
static_assert(sizeof(RveVersionReply) == 16);

// ---- Events. Any of their pointers may be null, and none outlasts the call. ----

enum class RveEventKind : std::uint32_t {
    Detection = 0,
    CleanReport = 1,
    Backup = 2,
    Total = 3,
    ItemDone = 4,
    CleanToolDetection = 5,
    Environment = 6,
};

struct RveDetectionEvent {
    const WCHAR* name;
    const WCHAR* secondName;
    std::uint64_t reserved;
    std::uint8_t needsReboot;
};

/// The engine first reports the objects that it cleaned, by path, and then the virus that they belong to, by name.
struct RveCleanReportEvent {
    Status cleanStatus;
    std::uint8_t isCleaned;
    const WCHAR* virusName;
    const WCHAR* path;
    std::uint8_t needsReboot;
    std::uint8_t reserved;
    std::uint8_t isMasterItem;
    std::uint8_t isSpecificPattern;
    ActionCode action;  ///< Unset stands for the configured one.
};

struct RveBackupEvent {
    const WCHAR* backupFileName;
    const WCHAR* patternName;
};

/// A virus that only a separate clean tool can remove.
struct RveCleanToolEvent {
    const WCHAR* virusName;
    const WCHAR* token;
    const WCHAR* patternName;
};

struct RveEnvironmentEvent {
    std::uint8_t isInfected;
    std::uint64_t reserved;
    const WCHAR* virusPath;
    const WCHAR* patternName;
    const std::uint32_t* infectionPayload;
};

struct RveEvent {
    RveEventKind kind;
    union {
        RveDetectionEvent detection;
        RveCleanReportEvent report;
        RveBackupEvent backup;
        std::uint32_t totalItems;
        const WCHAR* itemPath;
        RveCleanToolEvent cleanTool;
        RveEnvironmentEvent environment;
    };
};
static_assert(sizeof(RveEvent) == 48 && offsetof(RveEvent, totalItems) == 8 &&
              offsetof(RveEvent, detection.needsReboot) == 32 && offsetof(RveEvent, report.isCleaned) == 12 &&
              offsetof(RveEvent, report.isMasterItem) == 34 && offsetof(RveEvent, report.action) == 36 &&
              offsetof(RveEvent, cleanTool.patternName) == 24 && offsetof(RveEvent, environment.virusPath) == 24 &&
              offsetof(RveEvent, environment.infectionPayload) == 40);

// ---- Scans ----

/// Begins every scan command's in block.
struct RveScanHeader {
    TaskRecord* request = nullptr;
    std::int32_t (*onEvent)(const RveEvent*, GrxEventContext*) = nullptr;
    const char* trackingId = nullptr;
    GrxEventContext* context = nullptr;
};

struct RveTrojanScanRequest {
    RveScanHeader header;
    std::uint64_t reserved = 0;
};
static_assert(sizeof(RveTrojanScanRequest) == 40);

struct RveVaScanRequest {
    RveScanHeader header;
    bool backup = false;
    std::uint8_t reserved[15] = {};
    const WCHAR* excludedFolders = nullptr;  ///< In these three, each entry is followed by ";".
    const WCHAR* excludedFiles = nullptr;
    const WCHAR* excludedExtensions = nullptr;
};
static_assert(sizeof(RveVaScanRequest) == 72 && offsetof(RveVaScanRequest, excludedFolders) == 48);

struct RveTarget {
    const WCHAR* threatName = nullptr;
    const WCHAR* path = nullptr;
    std::uint64_t reserved = 0;
};

struct RveDetectionRequest {
    RveScanHeader header;
    bool backup = false;
    std::uint8_t reserved33[7] = {};
    const RveTarget* targets = nullptr;  ///< Points at `target`.
    std::uint32_t targetCount = 1;
    std::uint32_t reserved52 = 0;
    RveTarget target;
};
static_assert(sizeof(RveDetectionRequest) == 80 && offsetof(RveDetectionRequest, targets) == 40 &&
              offsetof(RveDetectionRequest, target) == 56);

}  // namespace oxel
