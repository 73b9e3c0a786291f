// The module's one object. It takes every command, and owns all that the module keeps from one call to the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/WString.h"
#include "platform/abi/module/ScanManagerCommands.h"
#include "scanmanager/CommandGate.h"
#include "scanmanager/ICommonPluginInterface.h"
#include "scanmanager/journal/JournalControl.h"
#include "scanmanager/manual/TrackingTable.h"
#include "scanmanager/progress/ManualScanProgress.h"
#include "scanmanager/queues/CobraQueue.h"
#include "scanmanager/queues/SuspiciousQueue.h"
#include "scanmanager/rescan/CloudRescans.h"
#include "scanmanager/rescan/RescanCounts.h"
#include "scanmanager/rightclick/RClkScanCacheControl.h"
#include "scanmanager/scan/HandlerTable.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "scanmanager/scan/PathCache.h"
#include "scanmanager/throttle/CSmartSleepHelper.h"

namespace oxel {

class ThreadProgressReport;
struct SettingsTargets;

/// The host does not overlap the calls of the life cycle with each other; commands may overlap all but construction
/// and destruction. Handlers and worker threads come and go only while no command is in flight.
class ScanManager final : public ICommonPluginInterface {
public:
    explicit ScanManager(PluginInterfaceOrganizer* organizer);
    ~ScanManager() override;

    std::uint32_t GetInterfaceID() const override { return SCAN_MANAGER_INTERFACE_ID; }

    /// Refuses every command unless the manager is running.
    Status CallFunc(CommandId command, void* in, void* out) override;

    // The life cycle, in its order.

    /// Says who scans the items of a type, from the next start on.
    void SetHandlerFactory(ScanType type, HandlerFactory factory) { m_handlers.SetFactory(type, std::move(factory)); }

    /// Says who reports the suspicious objects, and begins to take them.
    void StartSuspiciousQueue(AsyncQueueProcessor::ProcessFunction worker) {
        m_suspiciousQueue.Start(std::move(worker));
    }

    /// Reads the system settings and the saved rescans.
    Status LoadSystemConfig();
    /// Reads the scan option of the real-time context.
    void LoadRealtimeScanOption();
    /// Asks the cloud for its scan mode.
    void QuerySKYQScanMode() { m_rescans.QuerySKYQScanMode(); }

    /// Makes the handlers and worker threads and begins to take commands. A failure leaves none of them behind.
    Status Initialize();

    // These hand the file scan handler the settings that it keeps itself.
    Status PostLoadSystemConfig();
    Status PostLoadScanOption();

    /// Has the manual-scan flow scan the boot sectors; the shut-down runs it before `Stop`.
    Status ScanBootVirus();

    /// Saves the offline rescans, tells every manual scan to stop and takes no more commands. Does not wait.
    void Stop();
    void StopRClkScanCache() { m_rightClick.StopRClkScanCache(); }
    void StopAllTrackedScans() { m_tracking.StopAllTrackedScans(); }

    /// Waits for the commands in flight, then undoes `Initialize`.
    Status Uninitialize();

    // Scanning.

    /// Hands each item to its handler, and returns the last handler's status.
    Status StartScan(ScanControl& control, ParamScanManagerStartScan& request, const ScanOption* option = nullptr,
                     PathSet* visitedPaths = nullptr);

    /// What a handler calls after each object. Does nothing for a scan that reports no progress.
    /// `delivered` marks a scan's last notice; true says that it will be set.
    static bool ReportScanProgress(const ScanControl& control, const ScanProgressEvent& event,
                                   const Event* delivered = nullptr);

    /// Takes the place of `ReportScanProgress` for a file whose verdict may need the cloud: when the query failed,
    /// the file is queued for a rescan, and not reported. `isPlainArchiveScan` says that the file was unpacked, in a
    /// scan that is neither a rescan nor asked to report on every member.
    static void CheckSKYQQueryResult(ParamStartScan& param, bool isPlainArchiveScan, const WCHAR* path,
                                     const ScanProgressEvent& event, bool queryFailed, SkyqQueryResult& result);

    // What the scans share.

    PluginInterfaceOrganizer* Organizer() const { return m_organizer; }
    CSmartSleepHelper& SmartSleep() { return m_smartSleep; }
    JournalControl& Journal() { return m_journal; }

    /// The files that the engine has cleaned.
    PathCache& KoraCleanedCache() { return m_koraCleanedCache; }

    /// The files that have a census verdict. Emptied at the end of every scan.
    PathCache& SnakeCache() { return m_snakeCache; }

    /// The detections that wait for a Cobra scan.
    CobraQueue& CobraMomList() { return m_cobraMomList; }
    bool PushCobraQueue(const CobraQueueItem& item) { return m_cobraMomList.Push(item); }

private:
    static constexpr std::size_t MAX_CLEAN_SUCCESS_FILE_CACHE_SIZE = 100;

    Status CreateHandlersAndWorkers();
    void DestroyHandlersAndWorkers();
    void RefuseCommandsAndWait();
    SettingsTargets Targets();

    Status Dispatch(CommandId command, void* in, void* out);
    Status OnStartScan(ParamScanManagerStartScan& request);
    Status _StartManualScan(ParamScanManagerStartScan& request);
    Status OnSetPriority(const TrackingCommand& command);
    Status OnFileAccess(const TaskRecord& task, Status* result);
    Status OnPurgeRightClickCache();
    Status OnEvent(const PlatformEvent& event);
    void OnPowerStateChange(const OXEL_DataHandleWrapper& message);

    CommandGate m_gate;
    PluginInterfaceOrganizer* const m_organizer;
    CobraQueue m_cobraMomList;
    CSmartSleepHelper m_smartSleep;
    SuspiciousQueue m_suspiciousQueue;
    PathCache m_snakeCache;
    PathCache m_koraCleanedCache{MAX_CLEAN_SUCCESS_FILE_CACHE_SIZE};
    RClkScanCacheControl m_rightClick{m_organizer};
    JournalControl m_journal;
    RescanCounts m_rescanCounts;
    TrackingTable m_tracking{m_organizer, m_rescanCounts};
    CloudRescans m_rescans{m_organizer, m_rescanCounts, m_tracking};
    std::unique_ptr<ThreadProgressReport> m_progressThread;
    HandlerTable m_handlers;
};

/// Set from Plugin_Interface_Initialize to the end of Plugin_Interface_Uninitialize: whenever a handler runs.
extern ScanManager* g_pScanManager;

/// The folder for temporary files.
extern WString g_wstrOxelTempPath;

/// When the product was installed, in seconds since 1970; 0 when that is not known.
extern std::atomic<std::uint64_t> g_ullInstallTime;

}  // namespace oxel
