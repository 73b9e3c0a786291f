// Commands of the action manager, which decides and carries out what happens to a detection, and their records.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"
#include "platform/abi/detection/KoraScanParameter.h"

namespace oxel {

inline constexpr CommandId NOTIFY_ID_ACTION_REQUEST = 39099;
inline constexpr CommandId NOTIFY_ID_DO_FEEDBACK = 39100;
inline constexpr CommandId NOTIFY_ID_DO_ACTION = 39101;
inline constexpr CommandId NOTIFY_ID_DO_FEEDBACK_MULTI_FILE = 39106;
inline constexpr CommandId NOTIFY_ID_QUERY_ACTION_INFO = 39107;
inline constexpr CommandId NOTIFY_ID_DO_FEEDBACK_MEMORY_DUMP = 39112;
inline constexpr CommandId NOTIFY_ID_GET_FEEDBACK_LIMIT = 39113;  ///< In: the TaskRecord. Out: 32 bits, bytes.
inline constexpr CommandId NOTIFY_ID_DO_ASYNC_NOTIFY = 39119;
inline constexpr CommandId NOTIFY_ID_DO_PMS_ACTION = 39197;
inline constexpr CommandId NOTIFY_ID_DO_SEND_SUSPICIOUS_LOG = 39198;

/// The checks by which the action manager may let a detection pass.
enum class ActionOption : std::uint32_t {
    CheckExceptions = 0x1,
    CheckGfr = 0x2,  ///< The good-file rating.
    CheckGcl = 0x4,  ///< The clean list.
};

inline constexpr Flags<ActionOption> ALL_ACTION_OPTIONS = {ActionOption::CheckExceptions, ActionOption::CheckGfr,
                                                           ActionOption::CheckGcl};

enum class ActionParameter : std::uint32_t {
    None = 0,
    Chosen = 1,  ///< The request is for the detection that will be reported, not for a candidate.
};

enum class ActionRequestFlag : std::uint32_t {
    Marked = 0x200,
};

/// In of NOTIFY_ID_ACTION_REQUEST, which writes the decision into each record, and of NOTIFY_ID_DO_ACTION.
struct KoraActionRequest {
    TaskRecord* request = nullptr;
    KoraScanParameter* records = nullptr;
    std::uint32_t count = 1;
    Flags<ActionOption> options;
    ActionParameter parameter = ActionParameter::None;
    Flags<ActionRequestFlag> flags;
};
static_assert(sizeof(KoraActionRequest) == 32);

enum class ActionQueryKind : std::uint32_t {
    Exception = 0,
    SystemFile = 1,
    WhiteList = 2,
    GenericFallback = 3,  ///< Asked when the census could not judge a generic detection.
    CensusWhiteList = 4,
};

/// In of NOTIFY_ID_QUERY_ACTION_INFO: is the file on the given list?
struct ActionInfoQuery {
    std::uint32_t version = 2;
    const WCHAR* path = nullptr;
    ActionQueryKind kind = ActionQueryKind::Exception;
    const WCHAR* caller = TEXT("OxelHubScanManager");
};
static_assert(sizeof(ActionInfoQuery) == 32 && offsetof(ActionInfoQuery, kind) == 16);

struct ActionInfoReply {
    std::uint32_t reserved0 = 0;
    std::uint8_t answer = 0;
    std::uint8_t reserved5[11] = {};
};
static_assert(sizeof(ActionInfoReply) == 16 && offsetof(ActionInfoReply, answer) == 4);

/// In of NOTIFY_ID_DO_FEEDBACK. What it points to is valid during the call only.
struct KoraFeedbackRequest {
    TaskRecord* request = nullptr;
    std::uint32_t schema = 0;
    std::uint32_t reserved = 0;
    const void* blob = nullptr;
    std::uint64_t blobSize = 0;
    const char* blobName = nullptr;
    const WCHAR* filePath = nullptr;  ///< A file to send with the blob; may be null.
};
static_assert(sizeof(KoraFeedbackRequest) == 48 && offsetof(KoraFeedbackRequest, blob) == 16);

/// In of NOTIFY_ID_DO_FEEDBACK_MEMORY_DUMP. What it points to is valid during the call only.
struct KoraMemDumpFeedbackRequest {
    TaskRecord* request = nullptr;
    std::uint32_t schema = 0;
    std::uint32_t reserved12 = 0;
    const void* blob = nullptr;
    std::uint64_t blobSize = 0;
    const char* blobName = nullptr;
    std::uint64_t reserved40 = 0;
    const WCHAR* filePath = nullptr;
    std::uint64_t filePathSize = 0;  ///< In bytes, with the terminator.
    std::uint64_t reserved64 = 0;
    const void* dump = nullptr;
    std::uint64_t dumpSize = 0;
    std::uint64_t reserved88 = 0;
};
static_assert(sizeof(KoraMemDumpFeedbackRequest) == 96 && offsetof(KoraMemDumpFeedbackRequest, filePath) == 48 &&
              offsetof(KoraMemDumpFeedbackRequest, dump) == 72);

/// In of NOTIFY_ID_DO_ASYNC_NOTIFY: a command for later delivery. The action manager copies what it needs.
struct AsyncNotifyRequest {
    CommandId command = 0;
    std::uint32_t reserved = 0;
    const void* in = nullptr;
};
static_assert(sizeof(AsyncNotifyRequest) == 16);

}  // namespace oxel
