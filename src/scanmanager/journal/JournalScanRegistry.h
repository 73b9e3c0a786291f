// The registry key that carries the volumes' journal positions over a restart.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <map>

namespace oxel {

/// In seconds since 1970; 0 for what has not happened.
struct JournalTimes {
    std::int64_t start = 0;  ///< When the journal scan object was made.
    std::int64_t end = 0;    ///< When the latest journal-enabled scan ended.
};

struct SavedJournalState {
    JournalTimes times;
    std::map<std::uint64_t, USN> positions;  ///< By the id of the journal.
};

class JournalScanRegistry {
public:
    /// Deletes the key, so that what it held is used once at most. True when it held a position.
    static bool Load(SavedJournalState& saved);

    /// Fails silently: a volume without a position is scanned in full.
    static void Save(WCHAR driveLetter, std::uint64_t journalId, USN nextStartUsn);

    [[nodiscard]] static bool SaveTimes(const JournalTimes& times);
};

}  // namespace oxel
