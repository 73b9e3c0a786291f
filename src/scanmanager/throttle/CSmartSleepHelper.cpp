/*
 * Slows scans by letting their threads wait on an event with a timeout: the same call is a short
 * pause while the event is unset and returns at once when it is set. A sampling thread sleeps
 * until a mode is on and a scan is counted, then feeds each usage figure to OnSample, which slows
 * or releases the scans. State changes after construction happen under m_mutex, except for the
 * profile and the shutdown, while the pause points read just atomics and events. IncreaseAndResume
 * and DecreaseAndSuspend must come in pairs around a scan.
 */
#include "scanmanager/throttle/CSmartSleepHelper.h"

#include "platform/Log.h"
#include "platform/abi/module/ScanRequest.h"

namespace oxel {
namespace {

constexpr DWORD SAMPLE_INTERVAL_MS = 1000;
constexpr DWORD THREAD_EXIT_WAIT_MS = 5000;

}  // namespace

/// How much a priority level gives way.
struct CSmartSleepHelper::Profile {
    uint32_t level;
    int32_t cpuThreshold;   ///< In percent.
    uint32_t speedUpCount;  ///< So many samples in a row below the threshold release the scans.
    DWORD pauseMs;

    /// Null for a level that has none.
    static const Profile* Of(uint32_t level) {
        // The table is static, so a pointer to a row stays valid in m_profile and can be compared
        // to detect a change. A pauseMs of 0 makes PauseUnless skip the wait, even while m_slowed
        // is true.
        static constexpr Profile PROFILES[] = {
            {SCAN_PRIORITY_LOW, 20, 6, 80},
            {SCAN_PRIORITY_MEDIUM, 50, 3, 20},
            {SCAN_PRIORITY_HIGH, 100, 0, 0},
        };
        for (const Profile& profile : PROFILES) {
            if (profile.level == level) {
                return &profile;
            }
        }
        return nullptr;
    }
};

CSmartSleepHelper::CSmartSleepHelper() : m_profile(Profile::Of(SCAN_PRIORITY_LOW)) {
    if (Failed(Initialize())) {
        LOG_WARNING << "[SmartSleep] Fail to initailize SmartSleepHelper, back to normal";
    }
}

CSmartSleepHelper::~CSmartSleepHelper() {
    DeInitialize();
}

Status CSmartSleepHelper::Initialize() {
    LOG_TRACE << "==> CSmartSleepHelper::Initialize,";
    // Manual reset lets one Set release all waiting scans and stay in force for later ones.
    for (Event* event : {&m_stopEvent, &m_resumeEvent, &m_activeEvent}) {
        *event = Event(Event::Kind::ManualReset);
        if (!*event) {
            // Read before logging, which could overwrite the thread's last error.
            const DWORD error = GetLastError();
            LOG_WARNING << "[SmartSleep] Fail to create smart sleep events, ret = " << error;
            // PauseUnless tests its event first, so with these two empty it returns at once.
            m_stopEvent = {};
            m_resumeEvent = {};
            return OXEL_ERR_FAIL;
        }
    }
    m_thread = Thread([this] { CheckCPUThread(); });
    if (!m_thread || !m_thread.Resume()) {
        const DWORD error = GetLastError();
        LOG_WARNING << "[SmartSleep] Fail to create smart sleep cpu check thread, ret = " << error;
        m_thread = {};
        return OXEL_ERR_FAIL;
    }
    m_initialized = true;
    LOG_TRACE << "<== CSmartSleepHelper::Initialize,";
    return OXEL_SUCCESS;
}

// The events stay open until destruction: a scan may still be on its way into a pause.
void CSmartSleepHelper::DeInitialize() {
    LOG_TRACE << "==> CSmartSleepHelper::DeInitialize,";
    // Scans wait on m_resumeEvent while a mode is on and on m_stopEvent while it is off, so both
    // must be set to free them all.
    m_resumeEvent.Set();
    m_stopEvent.Set();
    // A second call, such as the destructor's after an explicit one, finds no thread here.
    if (m_thread) {
        m_thread.Wait(THREAD_EXIT_WAIT_MS);
        m_thread = {};
    }
    m_slowed = false;
    LOG_TRACE << "<== CSmartSleepHelper::DeInitialize,";
}

Status CSmartSleepHelper::SetPriorityLevel(uint32_t level) {
    if (level == SCAN_PRIORITY_UNCHANGED) {
        return OXEL_SUCCESS;
    }
    const Profile* profile = Profile::Of(level);
    if (profile == nullptr) {
        LOG_WARNING << "[SmartSleep] Unsupport priority level = " << level;
        return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
    // The exchange returns the profile actually replaced, so the log stays right even when two
    // callers overlap.
    if (const Profile* previous = m_profile.exchange(profile); previous != profile) {
        LOG_NOTICE << "[SmartSleep] Priority changes from " << previous->level << " to " << level;
    }
    return OXEL_SUCCESS;
}

Status CSmartSleepHelper::SetMode(SmartSleepMode mode) {
    // Without the thread nothing would measure usage or release the scans, so the mode stays Off
    // and the request still counts as done.
    if (!m_initialized) {
        LOG_WARNING << "[SmartSleep] SetMode failed due to helper not ready, back to normal";
        return OXEL_SUCCESS;
    }
    if (mode > SmartSleepMode::Aggressive) {
        LOG_WARNING << "[SmartSleep] Unsupport smart sleep level = " << mode;
        return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
    const std::scoped_lock lock(m_mutex);
    const SmartSleepMode previous = m_mode;
    if (mode == previous) {
        return OXEL_SUCCESS;
    }
    // Leaving Off starts slowed with a fresh count, before m_mode shows the new mode to the scans.
    // A switch between the two active modes keeps the current state.
    if (previous == SmartSleepMode::Off) {
        SlowDown();
    }
    m_mode = mode;
    if (mode == SmartSleepMode::Off) {
        m_activeEvent.Reset();
    } else if (m_runningScans > 0) {
        m_activeEvent.Set();
    }
    LOG_NOTICE << "[SmartSleep] Mode changes from " << previous << " to " << mode;
    return OXEL_SUCCESS;
}

Status CSmartSleepHelper::IncreaseAndResume() {
    if (!m_initialized) {
        return OXEL_ERR_FAIL;
    }
    const std::scoped_lock lock(m_mutex);
    ++m_runningScans;
    if (m_mode != SmartSleepMode::Off) {
        m_activeEvent.Set();
    }
    LOG_TRACE << "<== CSmartSleepHelper::IncreaseAndResume,[SmartSleep] Current reference = " << m_runningScans;
    return OXEL_SUCCESS;
}

Status CSmartSleepHelper::DecreaseAndSuspend() {
    if (!m_initialized) {
        return OXEL_ERR_FAIL;
    }
    const std::scoped_lock lock(m_mutex);
    // The count is unsigned, so each call needs an earlier IncreaseAndResume of its own.
    if (--m_runningScans == 0) {
        m_activeEvent.Reset();
    }
    LOG_TRACE << "<== CSmartSleepHelper::DecreaseAndSuspend,[SmartSleep] Current reference = " << m_runningScans;
    return OXEL_SUCCESS;
}

void CSmartSleepHelper::PauseScanLoop() const {
    if (m_mode == SmartSleepMode::Off) {
        // With the mode off, only shutdown sets this event, so the pause otherwise runs its full
        // length.
        PauseUnless(m_stopEvent);
    } else {
        PausePoolWorker();
    }
}

void CSmartSleepHelper::PausePoolWorker() const {
    if (m_mode != SmartSleepMode::Off && m_slowed) {
        PauseUnless(m_resumeEvent);
    }
}

void CSmartSleepHelper::PauseUnless(const Event& released) const {
    if (const DWORD pauseMs = m_profile.load()->pauseMs; pauseMs != 0 && released) {
        // The result does not matter: released or timed out, the scan goes on. Scans are slowed,
        // never blocked.
        released.Wait(pauseMs);
    }
}

void CSmartSleepHelper::CheckCPUThread() {
    constexpr size_t ACTIVE = 1;
    LOG_TRACE << "==> CSmartSleepHelper::CheckCPUThread,";
    // ACTIVE is the position of m_activeEvent in the argument list; any other result ends the
    // loop.
    while (WaitForAny(INFINITE, m_stopEvent, m_activeEvent) == ACTIVE) {
        OnSample(GetCPU_Usage());
        // Waiting on the stop event instead of sleeping lets DeInitialize end the thread in the
        // middle of an interval.
        if (m_stopEvent.Wait(SAMPLE_INTERVAL_MS)) {
            break;
        }
    }
    LOG_TRACE << "<== CSmartSleepHelper::CheckCPUThread,";
}

/// A sample that cannot be taken counts as an idle machine.
int32_t CSmartSleepHelper::GetCPU_Usage() {
    const std::optional<CpuTimes> times = ReadCpuTimes();
    const std::optional<CpuUsage> usage = times ? m_meter.Sample(*times) : std::nullopt;
    if (!usage) {
        return 0;
    }
    // With 70 percent in total and 45 of it our own, Defensive yields 45 and Aggressive 25.
    return m_mode == SmartSleepMode::Defensive ? usage->own : usage->Others();
}

void CSmartSleepHelper::OnSample(int32_t cpu) {
    // Read once, so threshold and sample count belong to the same level even if SetPriorityLevel
    // runs meanwhile.
    const Profile& profile = *m_profile;
    const std::scoped_lock lock(m_mutex);
    if (cpu >= profile.cpuThreshold) {
        LOG_TRACE << "[SmartSleep] CPU usage= " << cpu << " >= " << profile.cpuThreshold << " threshold";
        // Called even when already slowed, to restart the count: at LOW, five samples of 15
        // followed by one of 25 mean six more quiet ones are needed.
        SlowDown();
    } else if (m_slowed && ++m_quietSamples >= profile.speedUpCount) {
        LOG_TRACE << "[SmartSleep] Slow " << profile.speedUpCount << " second(s), speed up";
        SpeedUp();
    }
}

// Expects m_mutex to be held, as does SpeedUp. The event is reset before m_slowed turns true, so
// that a worker seeing the flag does not run through an event that is still set.
void CSmartSleepHelper::SlowDown() {
    m_quietSamples = 0;
    m_resumeEvent.Reset();
    m_slowed = true;
}

void CSmartSleepHelper::SpeedUp() {
    m_quietSamples = 0;
    m_resumeEvent.Set();
    m_slowed = false;
}

}  // namespace oxel
