// The manual scans by tracking id, and the commands that act on them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/abi/Organizer.h"
#include "scanmanager/manual/EngineControl.h"
#include "scanmanager/rescan/RescanCounts.h"
#include "scanmanager/scan/ScanControl.h"

namespace oxel {

/// What a rescan that comes back through the task manager takes over from the scan that left it behind.
struct ManualScanStatus {
    std::shared_ptr<ScanRunState> runState;
    std::shared_ptr<ManualScanProgress> progress;
};

/// An entry lasts until the last run of its id has ended, which may be long after its own scan start has returned.
/// So the table owns each control jointly with the scan.
class TrackingTable {
public:
    TrackingTable(PluginInterfaceOrganizer* organizer, RescanCounts& counts)
        : m_organizer(organizer), m_counts(counts) {}

    /// Gives the control its run state and progress. OXEL_MANUAL_SCAN_STOPPED registers it too, and says that a stop
    /// came first. A rescan of a registered id is refused an entry, but joins that id's scan.
    Status RegisterTrackingStatus(const std::shared_ptr<ScanControl>& control);

    /// Ends one run of the id, and removes the entry with the last.
    void UnregisterTrackingStatus(std::string_view trackingId);

    /// Gives the scanning thread its priority back, and puts it out of reach of later priority commands.
    void ReleaseScanThread(ScanControl& control);

    /// Nobody resumes a scan after its final report, so the rescans that it leaves behind must not stay paused.
    void EndPauses(const ScanControl& control);

    /// A stop for an id that is not registered yet is kept until it is, or until the next such stop.
    Status StopTrackedScan(std::string_view trackingId);
    Status PauseTrackedScan(std::string_view trackingId);
    Status ResumeTrackedScan(std::string_view trackingId);
    Status SetScanPriority(std::string_view trackingId, std::uint16_t level);
    Status AddManualScanProgress(const char* trackingId, std::uint32_t detections);

    /// Also stops every scan that registers later, until `AcceptScans`.
    void StopAllTrackedScans();
    void AcceptScans();

    /// Keeps the scan's status for its rescans. False when the id is not registered.
    bool SaveManualScanStatus(std::string_view trackingId);

private:
    struct Entry {
        std::shared_ptr<ScanControl> control;
        std::optional<ManualScanStatus> saved;

        void Save() { saved = ManualScanStatus{control->runState, control->progress}; }
    };

    Entry* Find(std::string_view trackingId);
    static ManualScanStatus GetManualScanStatus(const Entry& entry);
    static void JoinScan(ScanControl& newcomer, const Entry& entry);
    Status PauseOrResume(std::string_view trackingId, ScanAction action);

    PluginInterfaceOrganizer* const m_organizer;
    RescanCounts& m_counts;

    /// The tracking lock. Lock order: this, then a scan's progress lock or the rescan-count lock, then a worker
    /// thread's queue lock. No sibling is called under it.
    std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries;
    std::string m_pendingStopId;
    bool m_stoppingAll = false;
};

}  // namespace oxel
