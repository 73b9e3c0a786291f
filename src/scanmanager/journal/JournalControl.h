// The scan manager's side of the change-journal scan: it keeps the file scan's journal object from one scan to the
// next, frees it after a time-out, and decides whether the positions from before a restart still count.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "scanmanager/journal/JournalScanRegistry.h"
#include "utility/kitCommon/thread/CLockEvent.h"

namespace oxel {

/// All that the scan manager knows of the journal object is how long it lives.
class JournalScanOperator {
public:
    JournalScanOperator() = default;
    JournalScanOperator(const JournalScanOperator&) = delete;
    JournalScanOperator& operator=(const JournalScanOperator&) = delete;
    virtual ~JournalScanOperator() = default;
};

/// Who provides a change journal where a volume has none.
struct JournalPolicy {
    bool autoActivate = false;    ///< Create one.
    bool autoDeactivate = false;  ///< Delete it again when the journal object goes.
};

/// Called from any thread; journal-enabled scans may overlap.
class JournalControl {
public:
    using Factory = std::function<std::shared_ptr<JournalScanOperator>(JournalPolicy)>;

    JournalControl();
    JournalControl(const JournalControl&) = delete;
    JournalControl& operator=(const JournalControl&) = delete;
    ~JournalControl();

    /// Before the first scan.
    void SetFactory(Factory factory) { m_factory = std::move(factory); }

    /// Begins a journal-enabled scan, unless it gives false. `created` says that the object was made for this one.
    [[nodiscard]] bool CreateJournalScanManager(bool& created);

    /// Ends that scan.
    void CreateJournalPurgeTimer(bool created);

    /// Also waits for a callback that is running, so that none outlives this object.
    void DeleteJournalPurgeTimer();

    void WriteJournalTimestamps() const;

    /// The journal object; null unless a journal-enabled scan runs.
    [[nodiscard]] std::shared_ptr<JournalScanOperator> InUse() const;

    /// Whether positions from before the restart wait to be taken.
    [[nodiscard]] bool HasSavedPositions() const;

    /// Gives each position once.
    [[nodiscard]] std::optional<USN> TakeSavedPosition(std::uint64_t journalId);

    /// Brings `HasSavedPositions` up to date.
    void UpdateJournalFirstRunFlag();

private:
    static void CALLBACK JournalPurgeTimerCallback(void* parameter, BOOLEAN timerFired);
    void OnJournalPurgeTimer();
    void ArmPurgeTimer();
    void CheckJournalAfterReboot();

    Factory m_factory;
    /// What the purge timer is given to find this object by; unlike an address, it is never used again.
    std::uintptr_t m_timerId;

    /// Taken before `m_lock`, and never by the timer's callback, for which its holder may be waiting.
    CLockEvent m_timerLock;
    HANDLE m_purgeTimer = nullptr;

    mutable CLockEvent m_lock;
    std::shared_ptr<JournalScanOperator> m_object;
    std::size_t m_runningScans = 0;
    JournalTimes m_times;
    bool m_rebootCheckPending = true;
    SavedJournalState m_saved;
    bool m_hasSavedPositions = false;
};

/// Keeps the journal object in use for the length of one scan, if the scan wants it and may have it.
class JournalUse {
public:
    JournalUse(JournalControl& control, bool wanted)
        : m_control(control), m_begun(wanted && control.CreateJournalScanManager(m_created)) {}
    JournalUse(const JournalUse&) = delete;
    JournalUse& operator=(const JournalUse&) = delete;
    ~JournalUse() {
        if (m_begun) {
            m_control.CreateJournalPurgeTimer(m_created);
        }
    }

    explicit operator bool() const { return m_begun; }

private:
    JournalControl& m_control;
    bool m_created = false;
    const bool m_begun;
};

}  // namespace oxel
