// What the two scans of a process's memory tell their siblings about a detection.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Organizer.h"
#include "platform/abi/detection/KoraScanParameter.h"

namespace oxel {

/// To ID_INTERFACE_MEMORY_SCAN_PEER. In: a MemoryDetectionNotice.
inline constexpr CommandId CMD_MEMORY_PEER_DETECTION = 15;

/// Names the image of a process in whose memory something was found.
struct MemoryDetectionNotice {
    std::uint64_t reserved0 = 0;
    const WCHAR* imagePath = nullptr;
    std::uint32_t imagePathLength = 0;  ///< In characters, without the terminator.
    std::byte reserved20[196] = {};
};
static_assert(sizeof(MemoryDetectionNotice) == 216 && offsetof(MemoryDetectionNotice, imagePath) == 8 &&
              offsetof(MemoryDetectionNotice, imagePathLength) == 16);

/// Written by the extended engine and read by the action manager. The module only carries it across.
struct PmsResultBlock {
    alignas(8) std::byte bytes[16664] = {};
};
static_assert(sizeof(PmsResultBlock) == 16664);

/// In of NOTIFY_ID_DO_PMS_ACTION.
struct PmsActionRecord {
    TaskRecord* request = nullptr;
    KoraScanParameter* records = nullptr;
    std::uint64_t count = 1;
    PmsResultBlock* result = nullptr;
};
static_assert(sizeof(PmsActionRecord) == 32 && offsetof(PmsActionRecord, result) == 24);

}  // namespace oxel
