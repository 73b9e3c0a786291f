// The saved form is a line with the id, the next number and the count of files, then a line for each file:
//
//     <number of its record> <inode> <change time> <size> "<path>"

#include "standin/windows/TreeJournal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iomanip>
#include <istream>
#include <ostream>
#include <random>
#include <thread>

#include "standin/windows/FileNames.h"
#include "standin/windows/core/Time.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Not 0, which a reader passes as its start to mean the oldest record.
constexpr USN FIRST_USN = 1;

std::int64_t NanosecondsOf(const timespec& time) {
    return (std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)).count();
}

std::int64_t FileTimeOf(std::int64_t nanoseconds) {
    return ToFileTicks(ToFileTime(timespec{nanoseconds / std::nano::den, nanoseconds % std::nano::den})).count();
}

/// File systems stamp with a coarse clock. Until that has moved on, a second write could leave the stamp as it is.
void WaitOutTickOf(std::int64_t changeTime) {
    // A stamp on a whole second suggests a file system that keeps no fractions, so the longer tick
    // applies to it.
    const std::chrono::nanoseconds tick = changeTime % std::nano::den == 0 ? 2s : 20ms;
    const auto age = std::chrono::system_clock::now().time_since_epoch() - std::chrono::nanoseconds(changeTime);
    // A stamp 5 ms old with a tick of 20 ms leads to a sleep of 15 ms. Stamps a full tick or more
    // in the future are not waited for, or a wrong clock could block the caller for as long as it
    // is off.
    if (age > -tick && age < tick) {
        std::this_thread::sleep_for(tick - age);
    }
}

}  // namespace

TreeJournal::TreeJournal(fs::path root) : m_root(std::move(root)) {
    Create();
}

// Walks the tree with a stack of folders and without the lock, so readers of the journal are not
// held up. lstat does not follow symbolic links, so a link to a folder cannot lead the walk in
// circles. After a stop the result is partial, and the caller must discard it.
TreeJournal::Files TreeJournal::Survey(const std::stop_token& stop, std::vector<fs::path>& unexamined) const {
    Files files;
    for (std::vector<fs::path> folders{m_root}; !folders.empty() && !stop.stop_requested();) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        for (fs::directory_iterator entry(folder, error); entry != end(entry); entry.increment(error)) {
            struct stat facts {};
            if (lstat(entry->path().c_str(), &facts) != 0) {
                // A file that vanished between the listing and this call is simply gone; other
                // errors leave its state unknown.
                if (errno != ENOENT) {
                    unexamined.push_back(entry->path());
                }
            } else if (S_ISDIR(facts.st_mode)) {
                folders.push_back(entry->path());
            } else if (S_ISREG(facts.st_mode)) {
                files[entry->path()].state = {facts.st_ino, NanosecondsOf(facts.st_ctim), facts.st_size};
            }
        }
        // A failed open or increment ends the loop above, so the error shows up here. Files listed
        // before it stay in the result.
        if (error && error != std::errc::no_such_file_or_directory) {
            unexamined.push_back(folder);
        }
    }
    return files;
}

// A path that is new or whose inode, change time or size differs gets the next number; the others
// keep theirs. With next at 7, two changed files become 7 and 8 while an unchanged one stays at 3.
// Paths that are gone drop out without a record.
std::vector<fs::path> TreeJournal::Compare(const std::stop_token& stop) {
    std::vector<fs::path> unexamined;
    Files files = Survey(stop, unexamined);
    const std::scoped_lock lock(m_mutex);
    // Storing a survey that was cut short would forget the files it did not reach, and they would
    // all count as new next time. The journal may also have been deleted while the survey ran.
    if (stop.stop_requested() || !m_range) {
        return {};
    }
    for (auto& [path, entry] : files) {
        if (const auto known = m_files.find(path); known != m_files.end() && known->second.state == entry.state) {
            entry.usn = known->second.usn;
        } else {
            entry.usn = m_range->next++;
            // The lock is held during the wait, so no reader gets the new record before a later
            // write is sure to change the stamp.
            WaitOutTickOf(entry.state.changeTime);
        }
    }
    m_files = std::move(files);
    IndexRecords();
    return unexamined;
}

/// Hard links, and files on other file systems, share inode numbers. Each path still needs an id of its own: a reader
/// looks at an id once, and the path that it gets may be an excluded one.
void TreeJournal::IndexRecords() {
    // Needs m_mutex held. Both lookups are rebuilt together, so each number in m_recordOfFile has
    // its entry in m_records.
    m_records.clear();
    m_recordOfFile.clear();
    std::uint64_t spareId = UINT64_MAX;
    for (const auto& [path, entry] : m_files) {
        std::uint64_t fileId = entry.state.inode;
        // Of three paths with inode 42, the first in order keeps 42, the second gets UINT64_MAX
        // and the third the number below that.
        while (!m_recordOfFile.try_emplace(fileId, entry.usn).second) {
            fileId = spareId--;
        }
        m_records[entry.usn] = {fileId, FileTimeOf(entry.state.changeTime), path};
    }
}

void TreeJournal::Forget(const fs::path& path) {
    // The trailing separator keeps siblings out: forgetting /a/b removes /a/b/c but not /a/bc. In
    // the sorted map the paths below a folder are neighbours, so the loop can stop at the first
    // that does not match. The next Compare takes a forgotten file for a new one.
    const std::string folder = path / "";
    const std::scoped_lock lock(m_mutex);
    m_files.erase(path);
    for (auto file = m_files.lower_bound(folder); file != m_files.end() && file->first.starts_with(folder);) {
        file = m_files.erase(file);
    }
}

void TreeJournal::Save(std::ostream& out) const {
    const std::scoped_lock lock(m_mutex);
    if (!m_range) {
        return;
    }
    out << m_range->id << ' ' << m_range->next << ' ' << m_files.size() << '\n';
    for (const auto& [path, entry] : m_files) {
        out << entry.usn << ' ' << entry.state.inode << ' ' << entry.state.changeTime << ' ' << entry.state.size << ' '
            << std::quoted(path) << '\n';
    }
}

// Reads into locals first, so a damaged or truncated stream leaves the journal as it was. The
// first number is not part of the saved form, as it does not change.
bool TreeJournal::Load(std::istream& in) {
    JournalRange range{.first = FIRST_USN};
    std::size_t count = 0;
    in >> range.id >> range.next >> count;
    Files files;
    Entry entry;
    for (std::string path; count > 0 && in >> entry.usn >> entry.state.inode >> entry.state.changeTime >>
                                            entry.state.size >> std::quoted(path);
         --count) {
        // Save writes in the map's order, so the end is the right hint for each path.
        files.emplace_hint(files.end(), path, entry);
    }
    if (!in) {
        return false;
    }
    const std::scoped_lock lock(m_mutex);
    m_range = range;
    m_files = std::move(files);
    return true;
}

std::optional<JournalRange> TreeJournal::Range() const {
    const std::scoped_lock lock(m_mutex);
    return m_range;
}

void TreeJournal::Create() {
    const std::scoped_lock lock(m_mutex);
    if (!m_range) {
        std::random_device random;
        // The id starts at 1, so it is not zero, and being random it tells a reader that positions
        // from an earlier journal no longer apply.
        m_range = {std::uniform_int_distribution<std::uint64_t>(1)(random), FIRST_USN, FIRST_USN};
    }
}

void TreeJournal::Delete() {
    const std::scoped_lock lock(m_mutex);
    m_range.reset();
    m_files.clear();
    IndexRecords();
}

std::vector<JournalRecord> TreeJournal::Records(USN start, std::size_t limit) const {
    const std::scoped_lock lock(m_mutex);
    std::vector<JournalRecord> records;
    // The start need not be a number in use. A file that changed several times has one record,
    // under its latest number.
    for (auto next = m_records.lower_bound(start); next != m_records.end() && records.size() < limit; ++next) {
        const auto& [usn, record] = *next;
        records.push_back({.usn = usn,
                           .fileId = record.fileId,
                           .time = record.time,
                           .reason = USN_REASON_DATA_OVERWRITE | USN_REASON_CLOSE,
                           .attributes = FILE_ATTRIBUTE_NORMAL,
                           .name = ToWindowsName(fs::path(record.path).filename().native())});
    }
    return records;
}

std::optional<fs::path> TreeJournal::PathOf(std::uint64_t fileId) const {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_recordOfFile.find(fileId);
    if (found == m_recordOfFile.end()) {
        return std::nullopt;
    }
    const std::string& path = m_records.at(found->second).path;
    if (struct stat facts{}; lstat(path.c_str(), &facts) != 0) {
        m_files.erase(path);  // Its folder may be back later, and the file then look as if it had been seen to.
        return std::nullopt;
    }
    return path;
}

}  // namespace oxel::standin
