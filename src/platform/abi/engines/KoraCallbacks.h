// What the virus-scan engine calls during a scan, on the scanning thread, and the records that it passes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/DataHandle.h"
#include "platform/abi/Digests.h"
#include "platform/abi/Flags.h"
#include "platform/abi/detection/ActionCode.h"
#include "platform/abi/engines/KoraEngine.h"

namespace oxel {

/// In of the CMD_KORA_ENG_SET_*_CALLBACK commands; out is a Status.
template <typename Callback>
struct KoraCallbackRegistration {
    KoraContext context = 0;
    Callback function = nullptr;
};

/// The engine's own codes, in a control block's status and as a callback's answer. Positive: a detection.
enum KoraCode : std::int32_t {
    KORA_OK = 0,
    KORA_DETECTED = 1,
    KORA_ERR_ABORT = -1,  ///< From a callback: go no further with this object.
    KORA_ERR_SKYQ_QUERY = -66,
    KORA_ERR_ZIP_CRC = -70,
    KORA_ERR_ACCESS = -87,
    KORA_ERR_BREAK = -88,
    KORA_ERR_PARAMETER = -89,
    KORA_ERR_PASSWORD = -92,
    KORA_ERR_NO_MEMORY = -98,
};

// ---- The process-file callback ----

/// Why the process-file callback is called.
enum class KoraCallbackId : std::uint32_t {
    None = 0,
    Scan = 1,          ///< The object was scanned; the callback chooses the engine's action.
    FirstAction = 2,   ///< The engine tried that action.
    SecondAction = 3,  ///< The engine tried the action chosen after the first one failed.
};

/// What the engine itself does with the object.
enum KoraAction : std::int32_t {
    KORA_ACTION_NONE = -1,
    KORA_ACTION_PASS = 0,
    KORA_ACTION_CLEAN = 3,
    KORA_ACTION_DELETE = 4,
};

enum class KoraVirusFlag : std::uint8_t {
    Cleanable = 0x10,
};

struct KoraVirusInfo {
    std::uint8_t reserved0[6] = {};
    Flags<KoraVirusFlag> flags;
    const WCHAR* name = nullptr;
    std::uint8_t reserved16[8] = {};
    std::uint16_t moltLevel = 0;
    std::uint16_t detectionLevel = 0;
    std::uint16_t preventionLevel = 0;  ///< Below the detection level: report, but take no action.
};
static_assert(offsetof(KoraVirusInfo, flags) == 6 && offsetof(KoraVirusInfo, name) == 8 &&
              offsetof(KoraVirusInfo, detectionLevel) == 26 && offsetof(KoraVirusInfo, preventionLevel) == 28);

enum class SuggestionType : std::uint16_t {
    Engine = 0,
    UserDefinedCdf = 1,
    UserDefinedUdf = 2,
};

/// One of the reasons for which the object was detected.
struct KoraSuggestedAction {
    std::uint16_t reserved = 0;
    SuggestionType type = SuggestionType::Engine;
    const char* detectionName = nullptr;      ///< UTF-8.
    const Sha1Digest* defListSha1 = nullptr;  ///< Names the user's definition list; may be null.
    ActionCode action = ActionCode::Pass;
    KoraSuggestedAction* next = nullptr;
};
static_assert(sizeof(KoraSuggestedAction) == 40 && offsetof(KoraSuggestedAction, action) == 24);

/// The engine and the patterns that made a detection.
struct KoraVersions {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t revision = 0;
    std::uint32_t build = 0;
    std::uint32_t patterns[5] = {};  ///< The main pattern first.
};

enum class KoraCensusFlag : std::uint32_t {
    DropWhenUndecided = 0x1,
};

/// Set by a pattern whose detections count only for files that are rare and of a certain age.
struct KoraCensusThreshold {
    bool m_bNeedCensusThresholdProp = false;
    Flags<KoraCensusFlag> flags;
};

struct KoraCensusThresholdProp {
    std::uint32_t m_uiPrevalence = 0;
    std::uint32_t m_uiLowerAge = 0;
    std::uint32_t m_uiHigherAge = 0;
};

inline constexpr int KORA_MAX_LAYERS = 20;

/// Describes the object of one process-file call. It and its texts are the engine's, valid during the call only.
struct KoraFileControlBlock {
    std::int32_t m_iStatus = KORA_OK;  ///< Positive: a detection. Negative: a KoraCode.
    std::int32_t layer = 0;            ///< 0 for the scanned object itself, 1 for its members, and so on.
    KoraCallbackData* callbackData = nullptr;
    const WCHAR* layerNames[KORA_MAX_LAYERS] = {};  ///< What encloses a member, from the scanned file inwards.
    std::uint16_t fileType = 0;
    std::uint16_t reserved178[19] = {};
    std::uint16_t fileSubtype = 0;
    std::uint16_t reserved218[19] = {};
    const KoraVirusInfo* virusInfo = nullptr;  ///< Null without a detection.
    const WCHAR* m_pwszFileName = nullptr;     ///< A member may have none.
    WCHAR backupPath[1024] = {};               ///< The copy that the engine made before it cleaned the file.
    std::uint64_t reserved2320 = 0;
    KoraVersions versions;
    std::int32_t foundByAggressiveScan = 0;
    KoraCensusThreshold m_koCensusThreshold;
    KoraCensusThresholdProp m_koCensusThresholdProp;
    KoraSuggestedAction* suggestedActions = nullptr;
    std::uint32_t lastOpenError = 0;
    DataHandle message{};  ///< May hold MSG_ID_ENGINE_DETAIL.
};
static_assert(offsetof(KoraFileControlBlock, callbackData) == 8 && offsetof(KoraFileControlBlock, fileType) == 176 &&
              offsetof(KoraFileControlBlock, fileSubtype) == 216 && offsetof(KoraFileControlBlock, virusInfo) == 256 &&
              offsetof(KoraFileControlBlock, m_pwszFileName) == 264 &&
              offsetof(KoraFileControlBlock, backupPath) == 272 && offsetof(KoraFileControlBlock, versions) == 2328 &&
              offsetof(KoraFileControlBlock, foundByAggressiveScan) == 2364 &&
              offsetof(KoraFileControlBlock, m_koCensusThreshold) == 2368 &&
              offsetof(KoraFileControlBlock, suggestedActions) == 2392 &&
              offsetof(KoraFileControlBlock, lastOpenError) == 2400);

using KoraProcessFileCallback = std::int32_t (*)(KoraContext, KoraFileControlBlock*, KoraCallbackId, KoraAction*);

// ---- Archives and embedded objects ----

/// Called before an archive is opened; KORA_ERR_ABORT leaves it closed. The two middle arguments are the engine's.
using KoraPreExtractArchCallback = std::int32_t (*)(KoraContext, void*, void*, KoraCallbackData*);

/// An extracted member.
struct KoraResource {
    void* m_pvHandle = nullptr;
    std::uint16_t fileType = KORA_FILE_TYPE_UNKNOWN;
    std::uint16_t fileSubtype = KORA_FILE_TYPE_UNKNOWN;
};

using KoraPostExtractArchCallback = std::int32_t (*)(KoraContext, KoraResource*, KoraCallbackData*);

struct KoraResourceInfo {
    const WCHAR* m_pwszName = nullptr;
    const WCHAR* containerPath = nullptr;
};

struct KoraOleEmbedInfo {
    std::uint16_t fileType = 0;
    std::uint16_t fileSubtype = 0;
    KoraResourceInfo* resource = nullptr;
};

using KoraOleEmbedCallback = void (*)(KoraContext, KoraOleEmbedInfo*, KoraCallbackData*);

// ---- Feedback ----

inline constexpr std::int32_t FEEDBACK_VERSION_GENERIC_BLOB = 2;

/// The engine's request to send a sample to the back end.
struct KoraFeedbackControlBlock {
    std::uint64_t reserved0 = 0;
    const char* blobName = nullptr;
    std::uint8_t reserved16[16] = {};
    const char* m_pszFeedbackBlob = nullptr;
    std::uint32_t blobSize = 0;
    std::uint8_t reserved44[12] = {};
    const WCHAR* filePath = nullptr;  ///< Null when no file is to be sent.
    std::uint64_t fileSize = 0;
    std::int32_t m_StructVersion = 0;
    const char* genericBlob = nullptr;  ///< This field and the next two exist from the version above.
    std::uint32_t genericBlobSize = 0;
    std::uint8_t wantsProcessMemory = 0;
};
static_assert(offsetof(KoraFeedbackControlBlock, m_pszFeedbackBlob) == 32 &&
              offsetof(KoraFeedbackControlBlock, filePath) == 56 &&
              offsetof(KoraFeedbackControlBlock, m_StructVersion) == 72 &&
              offsetof(KoraFeedbackControlBlock, genericBlob) == 80 &&
              offsetof(KoraFeedbackControlBlock, wantsProcessMemory) == 92);

using KoraFeedbackCallback = std::uint32_t (*)(KoraContext, KoraFileControlBlock*, KoraFeedbackControlBlock*);

}  // namespace oxel
