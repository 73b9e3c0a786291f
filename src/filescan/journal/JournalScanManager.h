// What the change-journal scan remembers from one scan to the next: each volume's journal, and whether the volume has
// had the full scan that must come first.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "filescan/journal/JournalCreator.h"
#include "platform/WString.h"

namespace oxel {

/// Each call is atomic, and none lasts for a scan, so that a paused scan holds up no other. Scans that overlap each
/// keep their own position until they have ended well.
class JournalScanManager final : public JournalScanOperator {
public:
    explicit JournalScanManager(JournalPolicy policy) : m_policy(policy) {}

    /// Null when the volume has no journal. One that was lost or replaced takes the volume back to its first run.
    [[nodiscard]] std::shared_ptr<JournalCreator> PrepareVolume(WCHAR driveLetter, const WString& volumePath);

    [[nodiscard]] bool IsJournalFirstRun(WCHAR driveLetter);

    /// Notes that all before `position` has been scanned, which ends the volume's first run. False, and nothing is
    /// noted, when the volume has been prepared anew in the meantime.
    bool SetPosition(const WString& volumePath, JournalCreator& journal, USN position);

private:
    void SetVolumeFlag(WCHAR driveLetter, bool firstRun) { m_firstRun[driveLetter] = firstRun; }

    const JournalPolicy m_policy;
    std::mutex m_mutex;
    std::map<WString, std::shared_ptr<JournalCreator>> m_creators;
    std::map<WCHAR, bool> m_firstRun;
};

}  // namespace oxel
