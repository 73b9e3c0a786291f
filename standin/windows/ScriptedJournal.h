// A change journal that holds exactly the records that a test puts into it.
#pragma once

#include <map>
#include <mutex>

#include "standin/windows/ChangeJournal.h"

namespace oxel::standin {

/// Starts out active and empty. To make one control fail, name it in a `ScopedFault` ("FSCTL_READ_USN_JOURNAL").
class ScriptedJournal final : public ChangeJournal {
public:
    ScriptedJournal();

    /// Records a change to a file or folder that exists, and returns the record's number. `time` is now by default.
    USN Append(const std::filesystem::path& file, DWORD reason, std::optional<std::int64_t> time = {});

    /// Drops the records before `first`, as a full journal does.
    void Purge(USN first);

    [[nodiscard]] std::optional<JournalRange> Range() const override;
    void Create() override;
    void Delete() override;
    [[nodiscard]] std::vector<JournalRecord> Records(USN start, std::size_t limit) const override;
    [[nodiscard]] std::optional<std::filesystem::path> PathOf(std::uint64_t fileId) const override;

private:
    struct Facts {
        std::uint64_t id = 0;
        DWORD attributes = 0;
    };

    // Each system's own side: what it tells of a file or folder, whose link is not followed, and how it names one.
    static std::optional<Facts> FindFile(const std::filesystem::path& file);
    static WString NameOf(const std::filesystem::path& file);

    mutable std::mutex m_mutex;
    std::optional<JournalRange> m_range;
    std::vector<JournalRecord> m_records;
    std::map<std::uint64_t, std::filesystem::path> m_paths;
};

}  // namespace oxel::standin
