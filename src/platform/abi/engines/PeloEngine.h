// Commands of the spyware engine, and their records. No command has an out block.
//
// One scan is: open a context, set the callback, scan, release the context, all on one thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/abi/Organizer.h"

namespace oxel {

struct PeloCallbackContext;  // The module's state of one scan. The engine only hands it back.
struct TaskRecord;

inline constexpr CommandId PELO_INIT_SCAN_CONTEXT = 0;     ///< In: a PeloInitRequest.
inline constexpr CommandId PELO_RELEASE_SCAN_CONTEXT = 1;  ///< In: the text of the tracking id.
inline constexpr CommandId PELO_SCAN = 2;                  ///< In: a PeloScanRequest.
inline constexpr CommandId PELO_SET_SCAN_CALLBACK = 5;     ///< In: a SpywareProcCallback.
inline constexpr CommandId PELO_STOP_SCAN = 8;             ///< In: a pointer to the `const char*` of the tracking id.
inline constexpr CommandId PELO_GET_PATTERN_INFO = 9;      ///< In: a PeloVersionText, as for the next.
inline constexpr CommandId PELO_GET_ENGINE_INFO = 0xA;

struct PeloInitRequest {
    TaskRecord* request = nullptr;
    const char* trackingId = nullptr;
    PeloCallbackContext* context = nullptr;
};
static_assert(sizeof(PeloInitRequest) == 24);

struct PeloScanRequest {
    bool cleanSpyware = false;
    bool cleanCookies = false;
    bool backup = false;
};
static_assert(sizeof(PeloScanRequest) == 3);

/// The engine fills it.
struct PeloVersionText {
    WCHAR text[16] = {};
};

/// The part of the engine that looks at one kind of item.
enum class PeloScanner : std::uint32_t {
    None = 0,
    Files = 10,
    Registry = 11,
    Cookies = 12,
    UrlShortcuts = 13,
    Memory = 14,
    StartupAreas = 15,
    BrowserPlugins = 16,
    ServiceProviders = 17,
    HostsFile = 18,
    Policies = 19,
    BrowserSecurity = 20,
    History = 21,
    Purgatron = 22,
    ShellSettings = 23,
    DownloadedPrograms = 24,
    InstalledPrograms = 25,
    Services = 26,
    Revert = 28,
    Rootkits = 29,
    Preboot = 31,
};

/// Something that the engine found or cleaned.
struct PeloScanItem {
    std::uint32_t Size = 0;
    std::uint32_t Id = 0;
    WCHAR Root[261] = {};
    WCHAR Name[261] = {};
    WCHAR Location[389] = {};  ///< The object's path or key.
    WCHAR Value[261] = {};
    WCHAR Data[261] = {};
    WCHAR OptionalData[261] = {};
    std::uint8_t Clean = 0;
    PeloScanner ScannerId = PeloScanner::None;
    std::uint32_t Options = 0;
    std::uint32_t SubType = 0;
    std::uint32_t DbOptions = 0;
    std::uint32_t ThreadId = 0;
    std::uint32_t reserved = 0;
    std::uint32_t EventId = 0;
    std::uint32_t OptionalLongData = 0;
    WCHAR CompanyName[262] = {};  ///< The threat's name.
    Status ResultStatus{};        ///< Of the clean; zero until one was tried.
};
static_assert(sizeof(PeloScanItem) == 3960 && offsetof(PeloScanItem, Name) == 530 &&
              offsetof(PeloScanItem, Location) == 1052 && offsetof(PeloScanItem, Value) == 1830 &&
              offsetof(PeloScanItem, Data) == 2352 && offsetof(PeloScanItem, OptionalData) == 2874 &&
              offsetof(PeloScanItem, Clean) == 3396 && offsetof(PeloScanItem, ScannerId) == 3400 &&
              offsetof(PeloScanItem, EventId) == 3424 && offsetof(PeloScanItem, CompanyName) == 3432 &&
              offsetof(PeloScanItem, ResultStatus) == 3956);

struct PeloBackupItem {
    const WCHAR* backupFile = nullptr;
    const WCHAR* companyName = nullptr;
};

enum class PeloEvent : std::uint32_t {
    Progress = 1,   ///< The percentage is of the current stage.
    ItemFound = 2,  ///< With a PeloScanItem.
    NextStage = 3,
    ScanComplete = 4,
    BackupMade = 1000,   ///< With a PeloBackupItem.
    ItemCleaned = 1001,  ///< With a PeloScanItem.
};

/// What the engine calls during PELO_SCAN. The item is the engine's, valid during the call only.
class SpywareProcCallback {
public:
    virtual ~SpywareProcCallback() = default;
    virtual std::int32_t Callback(PeloEvent event, PeloScanner scanner, std::uint32_t percent, void* item,
                                  PeloCallbackContext* context) = 0;
};

}  // namespace oxel
