#include "scanmanager/journal/JournalControl.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

constexpr std::int64_t SECONDS_PER_MINUTE = 60;
constexpr DWORD MILLISECONDS_PER_MINUTE = 60'000;

/// The time-out runs from the object's creation when it is absolute, and otherwise from the end of the last scan.
bool IsWithinTimeout(const JournalTimes& saved) {
    const bool absolute = g_cSCMGSystemConfig.journalAbsoluteTimeout;
    const std::int64_t stamp = absolute ? saved.start : saved.end;
    if (stamp == 0) {
        LOG_WARNING << "Journal: " << (absolute ? "start" : "end")
                    << " time of registry is zero. Don't use journal after rebooting.";
        return false;
    }
    const std::int64_t timeout = g_cSCMGSystemConfig.GetJournalTimeout() * SECONDS_PER_MINUTE;
    const std::int64_t now = _time64(nullptr);
    if (stamp < now - timeout) {
        LOG_TRACE << "Journal: exceed " << (absolute ? "absolute" : "related")
                  << " timeout period. Current Time = " << now << (absolute ? " Start Time = " : " End Time = ")
                  << stamp << " Timeout = " << timeout;
        return false;
    }
    return true;
}

/// The controls that a purge timer may call. A timer that could not be deleted outlives its control, and must find
/// it gone rather than call freed memory.
class LiveControls {
public:
    std::uintptr_t Add(JournalControl& control) {
        const std::scoped_lock lock(m_mutex);
        m_controls.emplace(++m_lastId, &control);
        return m_lastId;
    }

    /// Waits for a callback of the control that is running.
    void Remove(std::uintptr_t id) {
        const std::scoped_lock lock(m_mutex);
        m_controls.erase(id);
    }

    /// Holds the control while `call` runs. False when it is gone.
    template <typename Call>
    bool With(std::uintptr_t id, Call call) {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_controls.find(id);
        if (found == m_controls.end()) {
            return false;
        }
        call(*found->second);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<std::uintptr_t, JournalControl*> m_controls;
    std::uintptr_t m_lastId = 0;
};

/// Never destroyed: a control in an object that outlives this file's statics, such as a host's global, leaves this
/// list as the process exits, and a timer that outlived its control may still look here.
LiveControls& Live() {
    union Storage {
        Storage() : live() {}
        ~Storage() {}  // NOLINT(modernize-use-equals-default): a defaulted one would be deleted
        LiveControls live;
    };
    static Storage storage;
    return storage.live;
}

}  // namespace

JournalControl::JournalControl() : m_timerId(Live().Add(*this)) {}

JournalControl::~JournalControl() {
    DeleteJournalPurgeTimer();
    Live().Remove(m_timerId);
}

bool JournalControl::CreateJournalScanManager(bool& created) {
    created = false;
    const std::scoped_lock timerLock(m_timerLock);
    if (!g_cSCMGSystemConfig.journalAbsoluteTimeout) {
        DeleteJournalPurgeTimer();
    }
    if (!g_cSCMGSystemConfig.journalScanEnabled) {
        return false;
    }

    const std::scoped_lock lock(m_lock);
    if (!m_object) {
        try {
            m_object = m_factory({g_cSCMGSystemConfig.journalAutoActivate, g_cSCMGSystemConfig.journalAutoDeactivate});
        } catch (const std::bad_alloc&) {
            LOG_ERROR << "Journal: Can't create Journal Scan Manager!";
            return false;
        }
        m_times.start = _time64(nullptr);
        created = true;
        CheckJournalAfterReboot();
    }
    ++m_runningScans;
    return true;
}

void JournalControl::CreateJournalPurgeTimer(bool created) {
    const std::scoped_lock timerLock(m_timerLock);
    std::unique_lock lock(m_lock);
    const bool idle = --m_runningScans == 0;
    m_times.end = _time64(nullptr);
    lock.unlock();
    WriteJournalTimestamps();

    const bool absolute = g_cSCMGSystemConfig.journalAbsoluteTimeout;
    if (absolute ? created : idle) {
        ArmPurgeTimer();
    } else if (absolute) {
        LOG_TRACE << "Journal: Using absolute timeout but not the first time scan!";
    }
}

void JournalControl::ArmPurgeTimer() {
    if (m_purgeTimer != nullptr) {
        LOG_ERROR << "Journal: Timer handle shall be NULL!";
        DeleteJournalPurgeTimer();
    }
    const DWORD dueTime = g_cSCMGSystemConfig.GetJournalTimeout() * MILLISECONDS_PER_MINUTE;
    void* const parameter = reinterpret_cast<void*>(m_timerId);  // Handed back to the callback, never followed.
    if (!CreateTimerQueueTimer(&m_purgeTimer, nullptr, JournalPurgeTimerCallback, parameter, dueTime, 0, 0)) {
        LOG_ERROR << "Journal: Failed to create Change Journal Purge Timer!";
    }
}

void JournalControl::DeleteJournalPurgeTimer() {
    constexpr int MAX_TRIES = 3;
    const std::scoped_lock timerLock(m_timerLock);
    for (int tries = 0; m_purgeTimer != nullptr && tries < MAX_TRIES; ++tries) {
        if (DeleteTimerQueueTimer(nullptr, m_purgeTimer, INVALID_HANDLE_VALUE) || GetLastError() == ERROR_IO_PENDING) {
            m_purgeTimer = nullptr;
        }
    }
}

void CALLBACK JournalControl::JournalPurgeTimerCallback(void* parameter, BOOLEAN /*timerFired*/) {
    const auto id = reinterpret_cast<std::uintptr_t>(parameter);
    if (!Live().With(id, [](JournalControl& control) { control.OnJournalPurgeTimer(); })) {
        LOG_WARNING << "Journal: the purge timer fired after its control was gone.";
    }
}

void JournalControl::OnJournalPurgeTimer() {
    const std::scoped_lock lock(m_lock);
    if (m_runningScans != 0) {
        LOG_WARNING << "Journal: Journal scan in progress!";
        return;
    }
    LOG_TRACE << "Journal: Free Journal scan object in timer side!";
    m_object.reset();
}

void JournalControl::WriteJournalTimestamps() const {
    if (!g_cSCMGSystemConfig.journalScanEnabled || !g_cSCMGSystemConfig.journalSupportsReboot) {
        return;
    }
    const std::scoped_lock lock(m_lock);
    if (!JournalScanRegistry::SaveTimes(m_times)) {
        LOG_ERROR << "Journal: failed to write timestamp to registry.";
    }
}

void JournalControl::CheckJournalAfterReboot() {
    if (!g_cSCMGSystemConfig.journalSupportsReboot || !std::exchange(m_rebootCheckPending, false)) {
        return;
    }
    if (!JournalScanRegistry::Load(m_saved)) {
        LOG_WARNING << "Journal: failed to QueryLastTimeJournalInfo.";
    } else if (IsWithinTimeout(m_saved.times)) {
        UpdateJournalFirstRunFlag();
    } else {
        m_saved = {};
        LOG_TRACE << "Journal: Rebooting use normal journal scan flow.";
    }
}

std::shared_ptr<JournalScanOperator> JournalControl::InUse() const {
    const std::scoped_lock lock(m_lock);
    return m_runningScans != 0 ? m_object : nullptr;
}

bool JournalControl::HasSavedPositions() const {
    const std::scoped_lock lock(m_lock);
    return m_hasSavedPositions;
}

std::optional<USN> JournalControl::TakeSavedPosition(std::uint64_t journalId) {
    const std::scoped_lock lock(m_lock);
    const auto taken = m_saved.positions.extract(journalId);
    return taken ? std::optional(taken.mapped()) : std::nullopt;
}

void JournalControl::UpdateJournalFirstRunFlag() {
    const std::scoped_lock lock(m_lock);
    m_hasSavedPositions = !m_saved.positions.empty();
    LOG_TRACE << (m_hasSavedPositions ? "Journal: Has journal records! Change first run flag to true."
                                      : "Journal: No journal record! Change first run flag to false.");
}

}  // namespace oxel
