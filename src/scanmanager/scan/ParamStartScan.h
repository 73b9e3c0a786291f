// What a scan handler is given for one item, and the sibling interfaces that come with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>

#include "platform/PluginInterfaceClass.h"
#include "platform/WString.h"
#include "platform/abi/module/ScanRequest.h"
#include "scanmanager/scan/ScanControl.h"

namespace oxel {

class MultithreadScan;
class RClkScanCacheImp;
struct ScanOption;

using PathSet = std::set<WString, std::less<>>;

/// Scratch space that lasts for one item.
struct WorkRecord {
    std::uint32_t size = 104;
    std::uint64_t version = 32;
    std::byte data[504] = {};
};
static_assert(sizeof(WorkRecord) == 520);

/// Everything that it points to is borrowed, and gone when the handler returns.
struct ParamStartScan {
    TaskRecord& Task() const { return *control->task; }

    /// Takes the status of the call that was to scan one object, and gives it back. An engine that fails the call runs
    /// no callback, so no report would tell of the object: it fails the item, whatever becomes of the objects after it.
    Status NoteScanCall(Status call) {
        if (Failed(call) && call != OXEL_KORA_SKIPPED && call != OXEL_KORA_BREAK_ERR) {
            std::atomic_ref(failedScanCall).store(call);  // The workers of a multi-thread scan share this record.
        }
        return call;
    }

    // Filled by the scan manager.
    ScanControl* control = nullptr;
    ScanData* item = nullptr;
    PathSet* visitedPaths = nullptr;  ///< In lower case, over all items of a quick scan; null in other scans.
    WorkRecord* workRecord = nullptr;
    // A sibling that is missing still has its holder, which is then not acquired.
    PluginInterfaceClass* engine = nullptr;
    PluginInterfaceClass* actionManager = nullptr;
    PluginInterfaceClass* lfa = nullptr;
    PluginInterfaceClass* ioPlugin = nullptr;
    PluginInterfaceClass* restoreEngine = nullptr;
    PluginInterfaceClass* korax = nullptr;
    const ScanOption* scanOption = nullptr;  ///< Null for a real-time request.
    PassThroughRecord* passThrough = nullptr;
    std::uint64_t userToken = 0;
    RClkScanCacheImp* rightClickCache = nullptr;  ///< Null unless the scan runs in right-click mode.
    std::uint8_t rightClickMode = 0;              ///< 1 in right-click mode.

    // The handler's own.
    std::uint64_t handlerOutput = 0;  ///< Copied back into the request.
    std::uint64_t engineContext = 0;
    std::uint8_t engineContextFlag = 0;
    PathSet* skyqFailedPaths = nullptr;  ///< The paths whose rescan is yet to be asked for.
    Status lastObjectStatus = {};
    Status failedScanCall = {};
    std::uint16_t progressStep = 0;
    std::uint16_t progressBase = 0;
    std::uint16_t progressSpan = 0;
    bool inSnaregateFolder = false;
    // The Office service's, when the target lies on the App-V drive: its files are read as that service.
    std::uint32_t requesterProcessId = 0;
    std::uint32_t requesterThreadId = 0;
    MultithreadScan* multiThreadContext = nullptr;  ///< The pool of a folder scan that has one, while it runs.
};
static_assert(offsetof(ParamStartScan, rightClickMode) == offsetof(ParamStartScan, rightClickCache) + 8);
static_assert(offsetof(ParamStartScan, requesterThreadId) == offsetof(ParamStartScan, requesterProcessId) + 4);
static_assert(offsetof(ParamStartScan, multiThreadContext) == offsetof(ParamStartScan, requesterThreadId) + 4);

/// Holds the six interfaces that a handler is lent, in the order of their acquisition.
class HandlerSiblings {
public:
    explicit HandlerSiblings(PluginInterfaceOrganizer* organizer)
        : m_engine(organizer, ID_INTERFACE_KORA_ENGINE),
          m_actionManager(organizer, ID_INTERFACE_ACTION_MANAGER),
          m_lfa(organizer, ID_INTERFACE_LFA),
          m_ioPlugin(organizer, ID_INTERFACE_IO_PLUGIN),
          m_restoreEngine(organizer, ID_INTERFACE_KRB_ENGINE),
          m_korax(organizer, ID_INTERFACE_KORAX) {}

    void LendTo(ParamStartScan& param) {
        param.engine = &m_engine;
        param.actionManager = &m_actionManager;
        param.lfa = &m_lfa;
        param.ioPlugin = &m_ioPlugin;
        param.restoreEngine = &m_restoreEngine;
        param.korax = &m_korax;
    }

private:
    PluginInterfaceClass m_engine;
    PluginInterfaceClass m_actionManager;
    PluginInterfaceClass m_lfa;
    PluginInterfaceClass m_ioPlugin;
    PluginInterfaceClass m_restoreEngine;
    PluginInterfaceClass m_korax;
};

}  // namespace oxel
