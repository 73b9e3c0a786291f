#include "standin/windows/ScriptedJournal.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "standin/windows/FileNames.h"
#include "standin/windows/core/Time.h"
#include "standin/windows/files/FileFacts.h"

namespace oxel::standin {
namespace {

constexpr USN USN_STEP = 0x60;  // Numbers are offsets into the journal; no caller may count on their being dense.

std::optional<FileFacts> FindHostFile(const std::filesystem::path& file) {
    return FactsOf(Descriptor(open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
}

FileFacts FactsOfHostFile(const std::filesystem::path& file) {
    const std::optional<FileFacts> facts = FindHostFile(file);
    if (!facts) {
        throw std::invalid_argument("no such file: " + file.native());
    }
    return *facts;
}

std::int64_t Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return ToFileTicks(now).count();
}

}  // namespace

ScriptedJournal::ScriptedJournal() {
    Create();
}

USN ScriptedJournal::Append(const std::filesystem::path& file, DWORD reason, std::optional<std::int64_t> time) {
    const FileFacts facts = FactsOfHostFile(file);
    const std::scoped_lock lock(m_mutex);
    const USN usn = std::exchange(m_range.value().next, m_range.value().next + USN_STEP);
    m_records.push_back({usn, facts.id.inode, FactsOfHostFile(file.parent_path()).id.inode, time.value_or(Now()),
                         reason, facts.attributes, ToWindowsName(file.filename().native())});
    m_paths[facts.id.inode] = file;
    return usn;
}

void ScriptedJournal::Purge(USN first) {
    const std::scoped_lock lock(m_mutex);
    m_range.value().first = first;
    std::erase_if(m_records, [&](const JournalRecord& record) { return record.usn < first; });
}

std::optional<JournalRange> ScriptedJournal::Range() const {
    const std::scoped_lock lock(m_mutex);
    return m_range;
}

void ScriptedJournal::Create() {
    static constinit std::atomic<std::uint64_t> s_lastId = 0;  // No two drives share an id.
    const std::scoped_lock lock(m_mutex);
    if (!m_range) {
        m_range = {++s_lastId, USN_STEP, USN_STEP};
    }
}

void ScriptedJournal::Delete() {
    const std::scoped_lock lock(m_mutex);
    m_range.reset();
    m_records.clear();
}

std::vector<JournalRecord> ScriptedJournal::Records(USN start, std::size_t limit) const {
    const std::scoped_lock lock(m_mutex);
    const auto first = std::ranges::lower_bound(m_records, start, {}, &JournalRecord::usn);
    return {first, std::ranges::next(first, static_cast<std::ptrdiff_t>(limit), m_records.end())};
}

std::optional<std::filesystem::path> ScriptedJournal::PathOf(std::uint64_t fileId) const {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_paths.find(fileId);
    const auto facts = found == m_paths.end() ? std::nullopt : FindHostFile(found->second);
    return facts && facts->id.inode == fileId ? std::optional(found->second) : std::nullopt;
}

}  // namespace oxel::standin
