// The record that travels with one scan start. For a manual scan it is also the scan's tracking status.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/abi/module/ScanRequest.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/thread/Event.h"

namespace oxel {

class ManualScanProgress;

/// The engine whose context a manual scan holds. A stop is forwarded to it.
enum class EngineKind : std::uint16_t {
    None = 0,
    VirusScan = 1,
    Cleanup = 2,
    Spyware = 3,
};

/// What stop, pause and resume act on. A scan shares it with the rescans that it leaves behind.
struct ScanRunState {
    std::atomic<bool> keepRunning = true;
    /// Some run has left work undone for a stop. A resume takes the stop back, but not that.
    std::atomic<bool> wasCutShort = false;
    bool hasEnded = false;  ///< The final report is due. Under the tracking lock.
    Event scanEvent;        ///< Signalled unless the scan is paused. Offline rescans have none.
};

struct ScanControl {
    ScanControl() = default;
    explicit ScanControl(const ParamScanManagerStartScan& request)
        : task(request.task), kind(request.kind), uiScanFlags(request.uiScanFlags) {}

    bool IsManual() const { return kind == RequestKind::Manual; }
    bool IsRealtime() const { return kind == RequestKind::Realtime; }
    std::string_view TrackingId() const { return task->TrackingId(); }

    /// False once a stop was asked for, and for every scan without a run state.
    bool KeepsRunning() const { return runState && runState->keepRunning; }

    /// Whether a manual scan is to give up. An offline rescan never does: its stop goes to the engine alone.
    /// Whoever is told so leaves work undone, so the scan can no longer end as complete.
    bool IsStopped() const {
        const bool isStopped = !KeepsRunning() && !task->HasOfflineRescanId();
        if (isStopped && runState) {
            runState->wasCutShort = true;
        }
        return isStopped;
    }

    /// Blocks while the scan is paused.
    void WaitWhilePaused() const {
        if (runState && runState->scanEvent) {
            runState->scanEvent.Wait();
        }
    }

    /// What a manual scan asks before each object: waits out a pause, then says whether to go on.
    [[nodiscard]] bool MayContinue() const {
        WaitWhilePaused();
        return !IsStopped();
    }

    TaskRecord* task = nullptr;  ///< The requester's: set while the scan start runs.
    RequestKind kind = RequestKind::None;
    ScanFlags uiScanFlags;

    // The rest is of manual scans only.
    std::shared_ptr<ScanRunState> runState;
    std::shared_ptr<ManualScanProgress> progress;           ///< Null for a scan that reports none.
    std::atomic<EngineKind> engineKind = EngineKind::None;  ///< Set by the handler while it holds an engine context.
    DWORD threadId = 0;
    ScopedHandle threadHandle;                 ///< Of the scanning thread, until the scan has finished.
    std::atomic<std::uint32_t> sleepTime = 0;  ///< In milliseconds; follows from the priority level.
};

}  // namespace oxel
