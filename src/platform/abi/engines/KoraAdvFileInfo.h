// The advanced file information ("AFI") that the virus-scan engine passes during a scan: a chain of typed records,
// each of which begins with a KORAFI_HEADER.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi/Flags.h"
#include "platform/abi/engines/KoraEngine.h"

namespace oxel {

enum class AccessType : std::uint32_t;
enum class DeviceType : std::uint32_t;
enum class RequestKind : std::uint32_t;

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

enum AfiAnswer : std::uint32_t {
    AFI_ANSWERED = 0,
    AFI_NOT_ANSWERED = 1,
    AFI_INPUT_MISSING = 0xFFFFFFA7,  ///< The engine's code for a bad parameter.
};

/// Gives an AfiAnswer.
using KoraAdvFileInfoCallback = std::uint32_t (*)(KoraAfiContext*, KORAFI_HEADER*, KoraCallbackData*);

/// An older engine sends a shorter record, and a faulty one any size: nothing behind the payload that the header
/// gives may be read. Each record's `WHOLE_PAYLOAD` reaches the end of its last field, tail padding aside.
template <typename Record>
bool IsWhole(const Record& record) {
    return record.header.payloadSize >= Record::WHOLE_PAYLOAD;
}

/// The record that ends a layer is a bare header.
struct KORAFI_LAYER_BGN {
    KORAFI_HEADER header{.id = AFI_LAYER_BGN_ID, .payloadSize = 16};
    std::uint32_t reserved = 0;
    std::int32_t fileType = 0;
    std::int32_t fileSubtype = 0;

    static constexpr std::uint32_t WHOLE_PAYLOAD = 12;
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

    static constexpr std::uint32_t WHOLE_PAYLOAD = 16;
};
static_assert(offsetof(KORAFI_BGNEXTRACT, info) == 32);

/// Sent when the current layer could not be opened without a password.
struct KORAFI_PW_PROTECT {
    KORAFI_HEADER header{.id = AFI_PW_PROTECT_ID, .payloadSize = 8};
    std::uint32_t protection = 0;

    static constexpr std::uint32_t WHOLE_PAYLOAD = 4;
};
static_assert(offsetof(KORAFI_PW_PROTECT, protection) == 24);

/// What kind of access led to the scan. It travels whole to the deep-scan queue.
struct KoraxSourceQuery {
    std::uint16_t source_type = 0;
    std::uint16_t source_subtype = 0;
    std::uint8_t reserved4[80] = {};
    std::uint32_t defer_scan = 0;
    std::uint8_t reserved88[8] = {};
    DeviceType ulDevType{};
    AccessType ulAccessType{};
    std::uint32_t ulDesiredAccess = 0;
    std::uint32_t ulShareAccess = 0;
    RequestKind nOriginalScanFlowType{};
};
static_assert(sizeof(KoraxSourceQuery) == 116 && offsetof(KoraxSourceQuery, defer_scan) == 84 &&
              offsetof(KoraxSourceQuery, ulDevType) == 96 && offsetof(KoraxSourceQuery, nOriginalScanFlowType) == 112);

struct KoraDesiredAccess {
    std::uint32_t size = 8;
    std::uint32_t desired_access = 0;
};

/// The engine asks what led to the scan; the callback fills it in.
struct KORAFI_SOURCE_QUERY {
    KORAFI_HEADER header{.id = AFI_SOURCE_QUERY_ID, .payloadSize = 72};
    std::uint16_t source_type = 0;
    std::uint16_t source_subtype = 0;
    std::uint8_t reserved[56] = {};
    std::uint32_t defer_scan = 0;
    const KoraDesiredAccess* desired_access = nullptr;

    static constexpr std::uint32_t WHOLE_PAYLOAD = 72;
    /// An older engine's record ends before the desired access, but holds the source at least.
    static constexpr std::uint32_t SOURCE_PAYLOAD = 4;
};
static_assert(sizeof(KORAFI_SOURCE_QUERY) == 96 && offsetof(KORAFI_SOURCE_QUERY, defer_scan) == 84 &&
              offsetof(KORAFI_SOURCE_QUERY, desired_access) == 88 &&
              offsetof(KORAFI_SOURCE_QUERY, source_subtype) + sizeof(std::uint16_t) - sizeof(KORAFI_HEADER) ==
                  KORAFI_SOURCE_QUERY::SOURCE_PAYLOAD);

/// The engine asks who made the access; the callback fills it in. The texts are UTF-8.
struct KORAFI_LM_PARENT_PROC_INFO {
    KORAFI_HEADER header{.id = AFI_LM_PARENT_PROC_INFO_ID, .payloadSize = 32};
    std::uint32_t case_sensitivity = 0;
    const char* imagePath = nullptr;
    const std::uint8_t* sha1 = nullptr;
    const char* commandLine = nullptr;

    static constexpr std::uint32_t WHOLE_PAYLOAD = 32;
};
static_assert(sizeof(KORAFI_LM_PARENT_PROC_INFO) == 56 && offsetof(KORAFI_LM_PARENT_PROC_INFO, imagePath) == 32);

struct KORAFI_RATIONAL_SCAN {
    KORAFI_HEADER header{.id = AFI_RATIONAL_SCAN_ID, .payloadSize = 8};
    std::uint16_t rs_res = 0;

    static constexpr std::uint32_t WHOLE_PAYLOAD = 2;
};
static_assert(offsetof(KORAFI_RATIONAL_SCAN, rs_res) == 24);

/// The follow-ups that the engine may ask for on a suspicious object.
enum class KoraTrigger : std::uint8_t {
    DeepScan = 0x1,
    RevertCleanup = 0x2,
    Xdr = 0x4,
    ProcessMemoryScan = 0x8,
};

enum class KoraTriggerOption : std::uint32_t {
    KeepDeepScanFlag = 0x1,
};

/// What the engine has to tell the receiver of one follow-up. The bytes are not terminated.
struct KoraTriggerContext {
    Flags<KoraTriggerOption> options;
    std::uint32_t size = 0;
    const char* bytes = nullptr;
};

struct KoraCoordination {
    std::uint32_t reserved0 = 0;
    Flags<KoraTrigger> triggers;
    KoraTriggerContext deepScan;
    KoraTriggerContext revertCleanup;
    KoraTriggerContext xdr;
    std::uint8_t reserved56[504] = {};
    const char* scanLabel = nullptr;  ///< UTF-8, for the process-memory scan; may be null.
};
static_assert(offsetof(KoraCoordination, triggers) == 4 && offsetof(KoraCoordination, deepScan) == 8 &&
              offsetof(KoraCoordination, revertCleanup) == 24 && offsetof(KoraCoordination, xdr) == 40 &&
              offsetof(KoraCoordination, scanLabel) == 560);

struct KORAFI_COORDINATION_CTX {
    KORAFI_HEADER header{.id = AFI_COORDINATION_CTX_ID, .payloadSize = 8};
    const KoraCoordination* coordination = nullptr;

    static constexpr std::uint32_t WHOLE_PAYLOAD = 8;
};
static_assert(offsetof(KORAFI_COORDINATION_CTX, coordination) == 24);

}  // namespace oxel
