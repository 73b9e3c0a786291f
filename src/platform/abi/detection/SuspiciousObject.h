// The requests by which a suspicious object is handed on: to a deep scan, a process-memory scan, a cleanup, or the
// suspicious-object log (XDR).
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/DataHandle.h"
#include "platform/abi/Digests.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/ScanRequestHeader.h"
#include "platform/abi/engines/KoraAdvFileInfo.h"
#include "platform/abi/engines/KoraCallbacks.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {

/// How the receivers know the engine that raised the suspicion.
inline constexpr char SUSPICIOUS_SOURCE_NAME[] = "MOLT";

/// The bits of OXEL_CFG_SUSPICIOUS_TRIGGER_TYPE_MASK. They are not those of the engine's KoraTrigger.
enum class AllowedTrigger : std::uint32_t {
    Xdr = 0x1,
    RevertCleanup = 0x2,
    ProcessMemoryScan = 0x4,
    DeepScan = 0x8,
};

// ---- Deep scan ----

/// To the deep-scan queue. In: a DeepScanQueueRequest.
inline constexpr CommandId CMD_PUSH_DEEP_SCAN_ITEM = 0x25300001;

/// All that a later, deeper scan of a file needs. A file scan starts with an empty one; its copies share the buffers.
struct OXEL_KoraxDeepScanData {
    std::uint32_t scanFileLength = 0;  ///< In characters.
    std::shared_ptr<WCHAR[]> pScanFile;
    std::uint16_t version = 7;
    std::uint32_t ScanType = 0;
    std::uint32_t size_of_dScanCtx = 0;
    std::shared_ptr<char[]> dScanCtx;
    std::uint32_t scanOptions = 0;
    KoraxSourceQuery sourceQuery;
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    WString wstrSubjectImagePath;
    bool flag = false;  ///< See KoraTriggerOption.
    std::shared_ptr<char[]> correlationId;
    std::uint32_t eventId = 0;
    bool remoteAccess = false;
    RequestKind scanKind{};
    KoraFeedbackCallback feedbackCallback = nullptr;
    std::uint32_t reserved[6] = {};
};
static_assert(sizeof(OXEL_KoraxDeepScanData) == 288 && offsetof(OXEL_KoraxDeepScanData, version) == 24 &&
              offsetof(OXEL_KoraxDeepScanData, dScanCtx) == 40 && offsetof(OXEL_KoraxDeepScanData, sourceQuery) == 60 &&
              offsetof(OXEL_KoraxDeepScanData, wstrSubjectImagePath) == 184 &&
              offsetof(OXEL_KoraxDeepScanData, correlationId) == 224 &&
              offsetof(OXEL_KoraxDeepScanData, scanKind) == 248 &&
              offsetof(OXEL_KoraxDeepScanData, feedbackCallback) == 256);

/// The queue keeps its shares of both.
struct DeepScanQueueRequest {
    std::uint32_t m_JobType = 2;
    std::shared_ptr<OXEL_KoraxDeepScanData> data;
    std::shared_ptr<WCHAR[]> path;
};
static_assert(offsetof(DeepScanQueueRequest, data) == 8 && offsetof(DeepScanQueueRequest, path) == 24);

// ---- Process-memory scan and cleanup ----

/// To the real-time flow. In: an AsyncPmsRequest.
inline constexpr CommandId CMD_REALTIME_FLOW_ASYNC_PMS = 0x22A00101;

struct AsyncPmsRequest {
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    SYSTEMTIME time = {};  ///< Local.
    std::uint64_t reserved[2] = {};
    const char* correlationId = nullptr;
    const char* source = SUSPICIOUS_SOURCE_NAME;
    const WCHAR* scanLabel = nullptr;
};
static_assert(sizeof(AsyncPmsRequest) == 64 && offsetof(AsyncPmsRequest, correlationId) == 40);

/// To the cleanup engine. In: an AsyncRveRequest.
inline constexpr CommandId CMD_RVE_ENG_ASYNC_CLEANUP = 0x20B00001;

struct AsyncRveRequest {
    const char* correlationId = nullptr;
    FILETIME time = {};  ///< Local, unlike any other FILETIME; the cleanup engine may rely on that.
    std::uint32_t processId = 0;
    std::uint32_t contextLength = 0;  ///< With the terminator.
    const char* context = nullptr;
    char source[12] = {};
    std::uint32_t reserved[7] = {};
};
static_assert(sizeof(AsyncRveRequest) == 72 && offsetof(AsyncRveRequest, context) == 24 &&
              offsetof(AsyncRveRequest, source) == 32);

// ---- The suspicious-object log ----

/// Which groups of an XdrWorkItem's fields hold values.
enum class XdrField : std::uint64_t {
    Event = 0x1,
    Census = 0x2,
    Hashes = 0x4,
    ProcessChain = 0x10,
    FileDetails = 0x20,
};

/// In of NOTIFY_ID_DO_SEND_SUSPICIOUS_LOG.
struct XdrWorkItem {
    std::uint32_t version = 3;
    Flags<XdrField> fields = XdrField::Event;
    char source[11] = {};
    char correlationId[GUID_TEXT_SIZE] = {};
    const char* context = nullptr;    ///< Borrowed.
    std::uint32_t contextLength = 0;  ///< With the terminator.
    std::int64_t triggerTime = 0;     ///< In seconds since 1970.
    std::uint32_t reserved88 = 0;
    RequestKind scanKind{};
    std::uint32_t processId = 0;
    std::uint8_t reserved100[520] = {};
    std::uint32_t prevalence = 0;
    std::uint32_t maturity = 0;
    std::unique_ptr<std::vector<ProcessChainRecord>> processChain;
    WCHAR filePath[260] = {};
    std::uint64_t fileSize = 0;
    Md5Digest md5{};
    std::uint16_t fileType = KORA_FILE_TYPE_UNKNOWN;
    std::uint16_t fileSubtype = KORA_FILE_TYPE_UNKNOWN;
    std::uint64_t modificationTime = 0;  ///< In seconds since 1970.
    std::uint32_t eventId = 0;
    bool remoteAccess = false;
    std::array<SignerSlot, MAX_SIGNERS> signers{};
    std::uint64_t modificationTimeMs = 0;
    std::unique_ptr<std::vector<std::array<std::uint8_t, 326>>> extraEntries;  ///< The module sets none.
};
static_assert(sizeof(XdrWorkItem) == 6384 && offsetof(XdrWorkItem, correlationId) == 27 &&
              offsetof(XdrWorkItem, triggerTime) == 80 && offsetof(XdrWorkItem, processId) == 96 &&
              offsetof(XdrWorkItem, prevalence) == 620 && offsetof(XdrWorkItem, processChain) == 632 &&
              offsetof(XdrWorkItem, md5) == 1168 && offsetof(XdrWorkItem, modificationTime) == 1192 &&
              offsetof(XdrWorkItem, signers) == 1206 && offsetof(XdrWorkItem, modificationTimeMs) == 6368);

/// In of CMD_SCAN_MANAGER_SUSPICIOUS_XDR.
struct SuspiciousXdrItem {
    bool nested = false;  ///< The object lies within an archive.
    std::uint32_t threadId = 0;
    XdrWorkItem work;
};
static_assert(offsetof(SuspiciousXdrItem, work) == 8);

// The same, as the message in which it waits for the worker.
inline constexpr MessageId MSG_ID_SUSPICIOUS_ITEM = 0x1E0000;    ///< Nested; holds the rest.
inline constexpr MessageId MSG_ID_SUSPICIOUS_NESTED = 0x1E0001;  ///< Signed.
inline constexpr MessageId MSG_ID_SUSPICIOUS_PROCESS_ID = 0x1E0002;
inline constexpr MessageId MSG_ID_SUSPICIOUS_THREAD_ID = 0x1E0003;       ///< 8 bytes.
inline constexpr MessageId MSG_ID_SUSPICIOUS_CORRELATION_ID = 0x1E0004;  ///< Narrow text.
inline constexpr MessageId MSG_ID_SUSPICIOUS_CONTEXT_LENGTH = 0x1E0005;
inline constexpr MessageId MSG_ID_SUSPICIOUS_CONTEXT = 0x1E0006;  ///< Narrow text; may be absent.
inline constexpr MessageId MSG_ID_SUSPICIOUS_TIME = 0x1E0007;     ///< 8 bytes.
inline constexpr MessageId MSG_ID_SUSPICIOUS_SCAN_KIND = 0x1E0008;
inline constexpr MessageId MSG_ID_SUSPICIOUS_FILE_PATH = 0x1E0009;      ///< Wide text.
inline constexpr MessageId MSG_ID_SUSPICIOUS_EVENT_ID = 0x1E000A;       ///< 8 bytes.
inline constexpr MessageId MSG_ID_SUSPICIOUS_REMOTE_ACCESS = 0x1E000B;  ///< Signed.

}  // namespace oxel
