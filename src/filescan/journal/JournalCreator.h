// The change journal of one volume, as it was found or created.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "scanmanager/journal/JournalControl.h"
#include "utility/kitCommon/volume/UsnJournal.h"

namespace oxel {

enum class JournalState : std::uint32_t {
    None = 0,
    Found = 1,
    Created = 2,
    // Only a later check says these.
    Replaced = 3,
    Unreadable = 4,
};

[[nodiscard]] constexpr bool IsUsable(JournalState state) {
    return state == JournalState::Found || state == JournalState::Created;
}

/// Scans may share it: only the start position changes after construction.
class JournalCreator {
public:
    JournalCreator(WCHAR driveLetter, JournalPolicy policy);
    ~JournalCreator();

    [[nodiscard]] WCHAR DriveLetter() const { return m_driveLetter; }
    [[nodiscard]] const VolumeHandle& Volume() const { return m_volume; }
    [[nodiscard]] std::uint64_t JournalId() const { return m_data.UsnJournalID; }

    /// Asks the volume whether it still has this journal. If so, gives how it came by it.
    [[nodiscard]] JournalState CheckJournalId() const;

    /// The number that the journal's next record is going to have.
    [[nodiscard]] std::optional<USN> QueryCurrentUsn() const;

    /// Every change before this position has been scanned.
    [[nodiscard]] USN StartUsn() const { return m_startUsn; }
    void SetStartUsn(USN position) { m_startUsn = position; }

private:
    /// Answers a failed query. True when it is worth repeating.
    bool QueryOrCreate(DWORD error);
    void Create();
    void Delete(DWORD flags) const;

    const WCHAR m_driveLetter;
    const JournalPolicy m_policy;
    const VolumeHandle m_volume;
    JournalState m_state = JournalState::None;
    UsnJournalDataV0 m_data{};
    std::atomic<USN> m_startUsn = 0;
};

}  // namespace oxel
