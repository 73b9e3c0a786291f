// Commands of the restore engine, which keeps earlier versions of files, and their records.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Organizer.h"
#include "platform/abi/detection/KoraScanParameter.h"

namespace oxel {

// The module's state of one request. The engine only hands it back.
struct KrbEnumUserData;
struct KrbRestoreUserData;

/// In: a KrbRestoreRequest. Out: 32 bits, not zero when the restore completes only after a restart of the system.
inline constexpr CommandId OXEL_KRB_RESTORE = 0x23600001;
/// In: a KrbEnumRequest.
inline constexpr CommandId OXEL_KRB_ENUMERATE_BACKUP_VERSION_LIST = 0x23600003;
inline constexpr CommandId OXEL_KRB_FLUSH_EVENT = 0x23600009;

enum class KrbVerdict : std::uint32_t {
    Neither = 0,
    Restore = 1,  ///< From this version.
    Delete = 2,   ///< This version.
};

/// Called for one version after the other, for as long as it answers true.
using KrbRestoreCallback = bool (*)(std::uint64_t engineArgument, const WCHAR* backupPath, KrbRestoreUserData* userData,
                                    KrbVerdict* verdict);

struct KrbRestoreRequest {
    TaskRecord* request = nullptr;
    KrbRestoreCallback callback = nullptr;
    KrbRestoreUserData* userData = nullptr;
    const WCHAR* detectionName = nullptr;
    const WCHAR* path = nullptr;  ///< Without the long-path prefix.
    ThreatType detectionType = ThreatType::Unknown;
    std::int32_t fileType = 0;
    std::uint8_t reserved[24] = {};
};
static_assert(sizeof(KrbRestoreRequest) == 72 && offsetof(KrbRestoreRequest, path) == 32 &&
              offsetof(KrbRestoreRequest, fileType) == 44);

/// Called for each version. `found`, which may be null, becomes 1 when the file has been infected since.
using KrbEnumVersionCallback = std::int32_t (*)(std::uint64_t engineArgument, const WCHAR* baseFile,
                                                KrbEnumUserData* userData, std::uint32_t* found);

struct KrbEnumRequest {
    const WCHAR* path = nullptr;  ///< Without the long-path prefix.
    TaskRecord* request = nullptr;
    KrbEnumVersionCallback callback = nullptr;
    KrbEnumUserData* userData = nullptr;
};
static_assert(sizeof(KrbEnumRequest) == 32);

}  // namespace oxel
