// Commands of the virus-scan engine and of its extended interface, and the records that go with them.
//
// One scan is: open a context, register the callbacks (KoraCallbacks.h), scan, close the context, all on one thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/Status.h"
#include "platform/abi/module/ScanRequest.h"
#include "platform/abi/services/Lfa.h"

namespace oxel {

struct KoraCallbackData;  // The module's state of one scan. The engine only hands it back.

inline constexpr CommandId CMD_KORA_ENG_INITIALIZE_CONTEXT = 0x20F00001;
inline constexpr CommandId CMD_KORA_ENG_DEINITIALIZE_CONTEXT = 0x20F00002;
inline constexpr CommandId CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK = 0x20F00201;
inline constexpr CommandId CMD_KORA_ENG_SET_PRE_EXTRACT_ARCH_CALLBACK = 0x20F00202;
inline constexpr CommandId CMD_KORA_ENG_SET_POST_EXTRACT_ARCH_CALLBACK = 0x20F00203;
inline constexpr CommandId CMD_KORA_ENG_SET_OLE_EMBED_CALLBACK = 0x20F00204;
inline constexpr CommandId CMD_KORA_ENG_SET_FEEDBACK_CALLBACK = 0x20F00205;
inline constexpr CommandId CMD_KORA_ENG_SET_ADV_FILE_INFO_CALLBACK = 0x20F00206;
inline constexpr CommandId CMD_KORA_ENG_SCAN_FILE = 0x20F00301;
inline constexpr CommandId CMD_KORA_ENG_SCAN_BOOT_SECTOR = 0x20F00303;
inline constexpr CommandId CMD_KORA_ENG_STOP_SCAN = 0x20F00304;
inline constexpr CommandId CMD_KORA_ENG_SCAN_HANDLE = 0x20F00305;
inline constexpr CommandId CMD_KORA_ENG_SCAN_MEMORY = 0x20F00307;
inline constexpr CommandId CMD_KORA_ENG_SCAN_PROCESS_MEMORY = 0x20F00309;  ///< Extended interface.
inline constexpr CommandId CMD_KORA_ENG_GET_DETECTION_PROPERTIES = 0x20F00401;
inline constexpr CommandId CMD_KORA_ENG_GET_PATTERN_INFO = 0x20F00404;
inline constexpr CommandId CMD_KORA_ENG_GET_CENSUS_THRESHOLD = 0x20F00405;
inline constexpr CommandId CMD_KORA_ENG_GET_RESOURCE_TRUE_FILE_TYPE = 0x20F00408;
inline constexpr CommandId CMD_KORAX_GET_CENSUS_THRESHOLD = 0x20F00409;  ///< Extended interface.
inline constexpr CommandId CMD_KORA_ENG_BACKUP_FILE = 0x20F00501;
inline constexpr CommandId CMD_KORA_ENG_GET_ACTIVE_ACTION_TABLE = 0x20F00503;
inline constexpr CommandId CMD_KORA_ENG_GET_TRUE_FILE_TYPE = 0x20F00505;
inline constexpr CommandId CMD_KORA_ENG_GET_BUFFER_TRUE_FILE_TYPE = 0x20F00508;
inline constexpr CommandId CMD_KORA_ENG_SCAN_BUFFER = 0x20F00509;

/// The engine's handle of a scan context; 0 for none.
using KoraContext = std::uint64_t;

inline constexpr std::uint16_t KORA_FILE_TYPE_PE = 7;
inline constexpr std::uint16_t KORA_FILE_TYPE_UNKNOWN = 0xFFFF;  ///< As type and as subtype.

// ---- Contexts ----

enum class KoraContextOption : std::uint32_t {
    SnareGate = 0x1,  ///< The target lies in a snare-gate folder.
};

/// In of CMD_KORA_ENG_INITIALIZE_CONTEXT.
struct KoraContextOptions {
    std::uint8_t reserved0[32] = {};
    const char* trackingId = nullptr;  ///< What CMD_KORA_ENG_STOP_SCAN finds the context by.
    Flags<KoraContextOption> options;
    std::uint32_t hasRequestOptions = 0;  ///< 1 from every caller that scans.
    TaskRecord* request = nullptr;
    bool isCloudRescan = false;
    PassThroughRecord* passThrough = nullptr;
    Flags<ScanFlag> scanFlags;
    std::uint32_t compressScanMode = 0;
    std::uint32_t forProcessMemory = 0;  ///< 1 for a process-memory scan on the extended interface.
    std::uint32_t reserved84 = 0;
};
static_assert(sizeof(KoraContextOptions) == 88 && offsetof(KoraContextOptions, trackingId) == 32 &&
              offsetof(KoraContextOptions, options) == 40 && offsetof(KoraContextOptions, request) == 48 &&
              offsetof(KoraContextOptions, isCloudRescan) == 56 && offsetof(KoraContextOptions, passThrough) == 64 &&
              offsetof(KoraContextOptions, scanFlags) == 72 && offsetof(KoraContextOptions, forProcessMemory) == 80);

/// Out of CMD_KORA_ENG_INITIALIZE_CONTEXT. CMD_KORA_ENG_DEINITIALIZE_CONTEXT takes the KoraContext and gives a Status.
struct KoraContextReply {
    Status status{};
    KoraContext context = 0;
    std::uint8_t contextFlag = 0;
};
static_assert(sizeof(KoraContextReply) == 24 && offsetof(KoraContextReply, context) == 8 &&
              offsetof(KoraContextReply, contextFlag) == 16);

/// In of CMD_KORA_ENG_STOP_SCAN; out is a zeroed 64-bit word.
struct KoraStopScanRequest {
    KoraContext context = 0;
    const char* trackingId = nullptr;
};
static_assert(sizeof(KoraStopScanRequest) == 16);

// ---- File scans ----

enum class KoraScanFlag : std::uint32_t {
    Standard = 0x2,  ///< Set on every scan by path but that of a file being closed.
    Impersonated = 0x4,
    BufferHoldsFile = 0x8,
    ForceSelfExtract = 0x10,
};

/// In of CMD_KORA_ENG_SCAN_FILE.
struct KoraScanFileRequest {
    KoraContext context = 0;
    const WCHAR* path = nullptr;
    Flags<LfaMode> lfaMode;
    Flags<KoraScanFlag> flags;
    KoraCallbackData* callbackData = nullptr;
    std::uint64_t bufferSize = 0;  ///< With a null buffer, the size that the engine may map.
    std::uint8_t* buffer = nullptr;
    std::uint32_t maxScanSize = 0;  ///< This limit and the next two are in bytes; 0 for none.
    std::uint32_t maxSelfExtractSize = 0;
    std::uint32_t maxJarSize = 0;
    std::uint32_t reserved60 = 0;
    std::uint32_t version = 1;
    std::uint32_t reserved68 = 0;
    const RealtimeCacheIdentity* cacheIdentity = nullptr;
};
static_assert(sizeof(KoraScanFileRequest) == 80 && offsetof(KoraScanFileRequest, flags) == 20 &&
              offsetof(KoraScanFileRequest, bufferSize) == 32 && offsetof(KoraScanFileRequest, maxScanSize) == 48 &&
              offsetof(KoraScanFileRequest, version) == 64 && offsetof(KoraScanFileRequest, cacheIdentity) == 72);

/// In of CMD_KORA_ENG_SCAN_HANDLE.
struct KoraScanHandleRequest {
    KoraContext context = 0;
    std::uint64_t reserved8 = 0;
    HANDLE file = nullptr;
    const WCHAR* path = nullptr;
    KoraCallbackData* callbackData = nullptr;
    std::uint64_t bufferSize = 0;
    std::uint8_t* buffer = nullptr;
    Flags<KoraScanFlag> flags;
    std::uint32_t reserved60 = 0;
};
static_assert(sizeof(KoraScanHandleRequest) == 64 && offsetof(KoraScanHandleRequest, file) == 16 &&
              offsetof(KoraScanHandleRequest, callbackData) == 32 && offsetof(KoraScanHandleRequest, flags) == 56);

/// What follows from a cloud query that got no answer.
enum class SkyqRescanMode : std::uint32_t {
    None = 0,
    OfflineQueue = 1,
    TaskManager = 2,
    QueryFailed = 3,
};

struct SkyqQueryResult {
    std::uint64_t reserved0 = 0;
    std::int32_t rescanDelayMs = 0;
    std::uint32_t reserved12 = 0;
    std::uint32_t useTaskManager = 0;  ///< Zero: retry through the offline queue.
    SkyqRescanMode mode = SkyqRescanMode::None;
};
static_assert(sizeof(SkyqQueryResult) == 24 && offsetof(SkyqQueryResult, rescanDelayMs) == 8 &&
              offsetof(SkyqQueryResult, useTaskManager) == 16 && offsetof(SkyqQueryResult, mode) == 20);

/// Out of CMD_KORA_ENG_SCAN_FILE and of CMD_KORA_ENG_SCAN_HANDLE, which ends before the file size.
struct KoraScanResult {
    Status status{};  ///< How the scan went; not the status of the call.
    SkyqQueryResult skyq;
    std::uint8_t reserved32[16] = {};
    std::uint32_t passThroughResult = 0;
    std::uint8_t reserved52[12] = {};
    std::uint64_t fileSize = 0;
};
static_assert(sizeof(KoraScanResult) == 72 && offsetof(KoraScanResult, skyq) == 8 &&
              offsetof(KoraScanResult, passThroughResult) == 48 && offsetof(KoraScanResult, fileSize) == 64);

/// In of CMD_KORA_ENG_BACKUP_FILE.
struct KoraBackupFileRequest {
    KoraContext context = 0;
    const WCHAR* path = nullptr;
    std::uint32_t fixedWords[2] = {2, 1};
};
static_assert(sizeof(KoraBackupFileRequest) == 24);

struct KoraBackupFileReply {
    Status status{};
    WCHAR backupPath[1024] = {};
};
static_assert(sizeof(KoraBackupFileReply) == 2052);

// ---- Other scans ----

/// The engine's record proper is 32 bytes. The room behind it lets a name of any usual length end within bounds.
struct KoraSectorResult {
    std::uint8_t reserved[10] = {};
    WCHAR detectionName[65] = {};
};
static_assert(sizeof(KoraSectorResult) >= 32 && offsetof(KoraSectorResult, detectionName) == 10);

/// In of CMD_KORA_ENG_SCAN_BOOT_SECTOR; out is the verdict, a Status.
struct KoraBootScanRequest {
    KoraContext context = 0;
    const std::uint8_t* sector = nullptr;
    std::uint64_t sectorSize = 0;
    KoraSectorResult* result = nullptr;
};
static_assert(sizeof(KoraBootScanRequest) == 32);

/// In of CMD_KORA_ENG_SCAN_MEMORY; out is a Status.
struct KoraMemoryScanRequest {
    KoraContext context = 0;
    std::uint32_t processId = 0;
    std::uint32_t reserved12 = 0;
    const WCHAR* imagePath = nullptr;
    std::uint32_t fixedWords[2] = {2, 2};
    KoraCallbackData* callbackData = nullptr;
};
static_assert(sizeof(KoraMemoryScanRequest) == 40 && offsetof(KoraMemoryScanRequest, imagePath) == 16);

/// In of CMD_KORA_ENG_SCAN_PROCESS_MEMORY.
struct KoraProcessMemoryScanRequest {
    KoraContext context = 0;
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    std::uint64_t reserved16 = 0;
    KoraCallbackData* callbackData = nullptr;
};
static_assert(sizeof(KoraProcessMemoryScanRequest) == 32);

struct KoraProcessMemoryScanReply {
    Status status{};
    std::uint32_t reserved = 0;
};
static_assert(sizeof(KoraProcessMemoryScanReply) == 8);

/// In of CMD_KORA_ENG_SCAN_BUFFER.
struct KoraBufferScanRequest {
    std::uint32_t version = 1;
    const std::uint8_t* buffer = nullptr;
    std::uint32_t size = 0;
    KoraContext context = 0;
    KoraCallbackData* callbackData = nullptr;
};
static_assert(sizeof(KoraBufferScanRequest) == 40);

struct KoraBufferScanReply {
    std::uint32_t version = 1;
    Status status = OXEL_ERR_FAIL;
    std::uint8_t reserved[56] = {};
};

// ---- Queries ----

/// In of CMD_KORA_ENG_GET_TRUE_FILE_TYPE.
struct KoraFileTypeRequest {
    KoraContext context = 0;
    const WCHAR* path = nullptr;
    std::uint8_t reserved[32] = {};
};
static_assert(sizeof(KoraFileTypeRequest) == 48);

struct KoraFileTypeReply {
    std::uint16_t fileType = 0;
    std::uint16_t fileSubtype = 0;
    Status status{};
    std::uint8_t reserved[92] = {};
};
static_assert(sizeof(KoraFileTypeReply) == 100);

/// In of CMD_KORA_ENG_GET_BUFFER_TRUE_FILE_TYPE.
struct KoraBufferTypeRequest {
    const std::uint8_t* buffer = nullptr;
    std::uint64_t size = 0;
};

struct KoraBufferTypeReply {
    std::uint16_t fileType = 0;
    std::uint16_t fileSubtype = 0;
    Status status{};
};

/// In of CMD_KORA_ENG_GET_RESOURCE_TRUE_FILE_TYPE.
struct KoraResourceTypeRequest {
    KoraContext context = 0;
    void* resource = nullptr;  ///< KoraResource::m_pvHandle.
};

struct KoraResourceTypeReply {
    std::uint16_t fileType = KORA_FILE_TYPE_UNKNOWN;
    std::uint16_t fileSubtype = KORA_FILE_TYPE_UNKNOWN;
    Status status = OXEL_ERR_FAIL;
    std::int32_t engineCode = 0;
};
static_assert(sizeof(KoraResourceTypeReply) == 12);

struct KoraDetectionProperty {
    std::uint32_t reserved[2] = {};
    WCHAR minorType[18] = {};
};

/// In of CMD_KORA_ENG_GET_DETECTION_PROPERTIES: first sent without entries, to learn how many there are.
struct KoraDetectionPropertiesRequest {
    KoraContext context = 0;
    std::int32_t capacity = -1;
    KoraDetectionProperty* entries = nullptr;
    const WCHAR* detectionName = nullptr;
};
static_assert(sizeof(KoraDetectionProperty) == 44 && offsetof(KoraDetectionProperty, minorType) == 8);

struct KoraDetectionProperties {
    WCHAR typeName[23] = {};  ///< "Virus", "Trojan", ...
    WCHAR detectionName[65] = {};
    std::int32_t count = 0;
    KoraDetectionProperty* entries = nullptr;
};
static_assert(sizeof(KoraDetectionProperties) == 192);

/// In of CMD_KORA_ENG_GET_PATTERN_INFO; out is the 32-bit version.
struct KoraPatternInfoRequest {
    const WCHAR* patternPath = nullptr;
    KoraContext context = 0;
};

struct CensusThresholdProp {
    std::uint32_t size = 16;
    std::uint32_t prevalence = 0;
    std::uint32_t lowerAge = 0;
    std::uint32_t upperAge = 0;
};
static_assert(sizeof(CensusThresholdProp) == 16);

/// In of CMD_KORA_ENG_GET_CENSUS_THRESHOLD and CMD_KORAX_GET_CENSUS_THRESHOLD; out is a Status.
struct KoraCensusThresholdRequest {
    KoraContext context = 0;
    CensusThresholdProp* threshold = nullptr;
};

/// Out of CMD_KORA_ENG_GET_ACTIVE_ACTION_TABLE, whose in is the KoraContext. The caller destroys the table.
struct KoraActiveActionTableReply {
    Status status{};
    DataHandle table{};
};
static_assert(sizeof(KoraActiveActionTableReply) == 24 && offsetof(KoraActiveActionTableReply, table) == 8);

inline constexpr MessageId MSG_ID_ACTIVE_ACTION_ROW_COUNT = 0x20A38;  ///< int32
inline constexpr MessageId MSG_ID_ACTIVE_ACTION_ROW = 0x10021;        ///< Nested; holds the next three.
inline constexpr MessageId MSG_ID_ACTIVE_ACTION_FIRST = 0xF0001;      ///< 2 bytes: an engine action code.
inline constexpr MessageId MSG_ID_ACTIVE_ACTION_SECOND = 0xF0002;     ///< 2 bytes: an engine action code.
inline constexpr MessageId MSG_ID_ACTIVE_ACTION_CATEGORY = 0xF0003;   ///< Narrow text.

}  // namespace oxel
