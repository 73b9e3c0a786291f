// The I/O plug-in's comparison of a program with an earlier version of it, and the feedback that follows from it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"
#include "platform/abi/Organizer.h"

namespace oxel {

struct TaskRecord;

// The module's own objects. The plug-in only hands them back.
class CLFAIoObject;
struct PeDifContext;

/// In: a PeDifCompareRequest.
inline constexpr CommandId CMD_IO_PLUGIN_PEDIF_COMPARE = 0x23900001;

/// How the plug-in reads one file.
struct LfaIoCallbacks {
    /// `offset` and `bytesRead` may be null.
    Status (*read)(LfaIoCallbacks* table, void* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                   const std::uint64_t* offset) = nullptr;
    std::uint64_t reserved8 = 0;
    /// Gives the new position, or -1.
    std::int32_t (*seek)(LfaIoCallbacks* table, std::int64_t offset, std::int32_t origin) = nullptr;
    std::uint8_t reserved24[40] = {};
    /// The size is -1 when it cannot be had.
    void (*getSize)(LfaIoCallbacks* table, std::uint64_t reserved, std::int64_t* size) = nullptr;
    std::uint64_t reserved72 = 0;
    CLFAIoObject* file = nullptr;
};
static_assert(sizeof(LfaIoCallbacks) == 88 && offsetof(LfaIoCallbacks, seek) == 16 &&
              offsetof(LfaIoCallbacks, getSize) == 64 && offsetof(LfaIoCallbacks, file) == 80);

enum class PeDifVerdict : std::uint32_t {
    None = 0,
    Infected = 1,
};

enum class PeDifFlag : std::uint32_t {
    CheckExceptions = 0x1,  ///< The exception list may excuse the finding; without this, the white list.
    CleanInfector = 0x2,    ///< The process that wrote the file is a detection too.
    SendFeedback = 0x8,
    AttachFiles = 0x10,
};

struct PeDifResult {
    WCHAR detectionName[66] = {};
    std::uint32_t variant = 0;  ///< Of the infector.
    std::uint8_t reserved136[12] = {};
    PeDifVerdict verdict = PeDifVerdict::None;
    Flags<PeDifFlag> flags;
    std::uint32_t reserved156 = 0;
    std::uint64_t feedbackSize = 0;
    const char* feedback = nullptr;  ///< Valid during the result callback only.

    [[nodiscard]] bool IsFinding() const { return verdict == PeDifVerdict::Infected; }
};
static_assert(sizeof(PeDifResult) == 176 && offsetof(PeDifResult, variant) == 132 &&
              offsetof(PeDifResult, verdict) == 148 && offsetof(PeDifResult, feedbackSize) == 160);

enum class PeDifItemKind : std::uint32_t {
    None = 0,
    Result = 1,
};

struct PeDifResultItem {
    PeDifItemKind kind = PeDifItemKind::None;
    std::uint8_t reserved[12] = {};
    const PeDifResult* result = nullptr;
};
static_assert(sizeof(PeDifResultItem) == 24 && offsetof(PeDifResultItem, result) == 16);

struct PeDifCompareRequest {
    TaskRecord* request = nullptr;
    LfaIoCallbacks* baseFile = nullptr;
    LfaIoCallbacks* modifiedFile = nullptr;
    /// Called any number of times during the comparison.
    std::int32_t (*onResult)(const PeDifResultItem* item, PeDifContext* context) = nullptr;
    PeDifContext* context = nullptr;
    std::uint32_t processId = 0;  ///< Of a real-time access.
    std::uint32_t reserved44 = 0;
    const WCHAR* modifiedPath = nullptr;
};
static_assert(sizeof(PeDifCompareRequest) == 56 && offsetof(PeDifCompareRequest, processId) == 40);

/// In of the action manager's NOTIFY_ID_DO_FEEDBACK_MULTI_FILE. What it points to is valid during the call only.
struct PeDifFeedbackRequest {
    std::uint32_t version = 2;
    std::uint64_t reserved8 = 0;
    std::uint32_t schema = 15;
    const void* blob = nullptr;  ///< A pe_dif.feedback_blob.
    std::uint64_t blobSize = 0;
    const char* blobName = "PeDif_001";
    std::uint32_t fileCount = 0;
    const WCHAR* const* filePaths = nullptr;
    std::uint8_t reserved64[24] = {};
};
static_assert(sizeof(PeDifFeedbackRequest) == 88 && offsetof(PeDifFeedbackRequest, schema) == 16 &&
              offsetof(PeDifFeedbackRequest, blobName) == 40 && offsetof(PeDifFeedbackRequest, filePaths) == 56);

}  // namespace oxel
