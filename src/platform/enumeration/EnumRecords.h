// What an enumeration hands to its caller. Texts are null when the sibling left them out, and live only as long as
// the callback runs. The two caller values are those of the request.
#pragma once

#include <cstdint>

#include "platform/WString.h"
#include "platform/abi/Flags.h"
#include "platform/abi/Status.h"

namespace oxel {

/// Each kind of request reads only its own bits.
enum class EnumFlag : uint32_t {
    EnumModule = 0x1,        ///< Processes: deliver their modules, in place of the processes.
    EnumAds = 0x2,           ///< Files and folders: also deliver alternate data streams.
    UseLfaIrpApi = 0x4,      ///< Files, folders and autoruns: read the disk through the raw file access.
    UseLfaHiveApi = 0x8,     ///< Autoruns: read the registry through the raw file access.
    EnumCmdLineFile = 0x10,  ///< Processes: also deliver the files that their command lines name.
};
using EnumFlags = Flags<EnumFlag>;

enum class EnumRecordType : uint32_t {
    Unknown = 0,
    Process = 1,
    Module = 2,
    Folder = 3,
    File = 4,
    Ads = 5,
    Autorun = 6,
    CmdLineFile = 7,
};

/// `record` points to the Enum*Record that `type` names. The status goes back to the sibling unchanged.
using EnumResultCallback = Status (*)(EnumRecordType type, const void* record);

struct EnumProcessRecord {
    const WCHAR* imagePath = nullptr;
    uint32_t processId = 0;
    uint32_t parentProcessId = 0;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumModuleRecord {
    uint32_t processId = 0;
    uint32_t parentProcessId = 0;
    const WCHAR* imagePath = nullptr;
    const WCHAR* modulePath = nullptr;
    uint32_t orderNumber = 0;  ///< 0 for the process's main image.
    uint64_t moduleBase = 0;
    uint32_t moduleSize = 0;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumFolderRecord {
    const WCHAR* path = nullptr;
    uint32_t attributes = 0;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumFileRecord {
    const WCHAR* folder = nullptr;
    const WCHAR* name = nullptr;
    uint32_t attributes = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumAdsRecord {
    const WCHAR* path = nullptr;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

struct EnumAutorunRecord {
    const WCHAR* imagePath = nullptr;
    const WCHAR* location = nullptr;
    const WCHAR* itemName = nullptr;
    const WCHAR* groupId = nullptr;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
    EnumFlags flags;  ///< The request's.
};

struct EnumCmdLineFileRecord {
    uint32_t processId = 0;
    const WCHAR* imagePath = nullptr;
    const WCHAR* filePath = nullptr;
    void* callerValue1 = nullptr;
    void* callerValue2 = nullptr;
};

}  // namespace oxel
