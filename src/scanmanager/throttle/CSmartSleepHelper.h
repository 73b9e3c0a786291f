// Slows manual scans down, so that they leave processor time to the rest of the machine.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/abi/Status.h"
#include "scanmanager/throttle/CpuUsageMeter.h"
#include "utility/kitCommon/thread/Event.h"
#include "utility/kitCommon/thread/Thread.h"

namespace oxel {

enum class SmartSleepMode : uint32_t {
    Off = 0,         ///< Nothing is measured; single-thread scans take a fixed pause.
    Defensive = 1,   ///< Scans pause while this process is busy.
    Aggressive = 2,  ///< Scans pause while the other processes are busy.
};

/// While a mode is on and a scan runs, a thread samples the processor use once a second. Scans start slowed, are
/// released after enough quiet samples in a row, and are slowed again by the first busy one.
class CSmartSleepHelper {
public:
    /// Starts the thread. When that fails the helper stays inert.
    CSmartSleepHelper();
    CSmartSleepHelper(const CSmartSleepHelper&) = delete;
    CSmartSleepHelper& operator=(const CSmartSleepHelper&) = delete;
    ~CSmartSleepHelper();

    /// Releases every paused scan, for good, and ends the thread.
    void DeInitialize();

    /// Takes SCAN_PRIORITY_LOW, _MEDIUM or _HIGH. The level holds for all scans, until the next one sets another.
    Status SetPriorityLevel(uint32_t level);
    Status SetMode(SmartSleepMode mode);
    [[nodiscard]] SmartSleepMode Mode() const { return m_mode; }

    /// A scan that smart sleep governs begins, and ends.
    Status IncreaseAndResume();
    Status DecreaseAndSuspend();

    /// The pause that a single-thread scan takes after each object.
    void PauseScanLoop() const;

    /// The pause that a worker of a multi-thread scan takes for each file: the same, but none while the mode is off.
    void PausePoolWorker() const;

private:
    struct Profile;

    Status Initialize();
    void CheckCPUThread();
    int32_t GetCPU_Usage();
    void OnSample(int32_t cpu);
    void SlowDown();
    void SpeedUp();
    void PauseUnless(const Event& released) const;

    // Read at the pause points without the lock.
    std::atomic<SmartSleepMode> m_mode = SmartSleepMode::Off;
    std::atomic<const Profile*> m_profile;
    std::atomic<bool> m_slowed = true;

    std::mutex m_mutex;  ///< Orders every change of state. It is never held during a wait.
    uint32_t m_runningScans = 0;
    uint32_t m_quietSamples = 0;

    Event m_stopEvent;
    Event m_resumeEvent;    ///< Set while the scans may run freely.
    Event m_activeEvent;    ///< Set while a mode is on and a scan runs.
    CpuUsageMeter m_meter;  ///< The thread's own.
    Thread m_thread;
    bool m_initialized = false;  ///< Fixed by the constructor.
};

}  // namespace oxel
