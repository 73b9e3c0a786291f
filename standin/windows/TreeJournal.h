// A change journal that watches nothing: it compares a folder tree with what it saw last time. It holds one record for
// each regular file, that of its latest change, so it never outgrows the tree and never has to purge.
#pragma once

#include <iosfwd>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <unordered_map>

#include "standin/windows/ChangeJournal.h"

namespace oxel::standin {

/// Starts out active and empty, under an id of its own. Links are not followed.
class TreeJournal final : public ChangeJournal {
public:
    /// `root` is absolute and without links.
    explicit TreeJournal(std::filesystem::path root);

    /// Records every file that is new at its path, or whose inode, change time or size differs. A file that changes
    /// after this has returned is sure to differ next time. Gives the files and folders that could not be examined.
    /// A stop leaves the journal as it was.
    std::vector<std::filesystem::path> Compare(const std::stop_token& stop = {});

    /// Makes the next comparison record this file, or all files in this folder, though they have not changed.
    void Forget(const std::filesystem::path& path);

    void Save(std::ostream& out) const;
    /// Continues a saved journal. False, and nothing changes, when the text is not a whole one.
    bool Load(std::istream& in);

    [[nodiscard]] std::optional<JournalRange> Range() const override;
    void Create() override;
    void Delete() override;
    [[nodiscard]] std::vector<JournalRecord> Records(USN start, std::size_t limit) const override;
    [[nodiscard]] std::optional<std::filesystem::path> PathOf(std::uint64_t fileId) const override;

private:
    struct FileState {
        std::uint64_t inode = 0;
        std::int64_t changeTime = 0;  ///< In nanoseconds since 1970.
        std::int64_t size = 0;

        bool operator==(const FileState&) const = default;
    };
    struct Entry {
        FileState state;
        USN usn = 0;
    };
    using Files = std::map<std::string, Entry>;  ///< By the whole path.

    struct Record {
        std::uint64_t fileId = 0;
        std::int64_t time = 0;
        std::string path;
    };

    Files Survey(const std::stop_token& stop, std::vector<std::filesystem::path>& unexamined) const;
    void IndexRecords();

    const std::filesystem::path m_root;
    mutable std::mutex m_mutex;
    std::optional<JournalRange> m_range;
    mutable Files m_files;            ///< Loses a file that a reader asks for in vain.
    std::map<USN, Record> m_records;  ///< As of the latest comparison.
    std::unordered_map<std::uint64_t, USN> m_recordOfFile;
};

}  // namespace oxel::standin
