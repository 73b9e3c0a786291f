// Scans what a volume's change journal names. Each file goes to the folder walk as if an enumeration had found it, so
// that exclusions, caches and the pool apply as they do in a full scan.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "filescan/journal/JournalCreator.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

class FolderWalk;

/// Serves one scan, on the thread that started it.
class RecordScan {
public:
    /// `volumePath` is the volume's root, with its backslash.
    RecordScan(const JournalCreator& journal, WStringView volumePath, FolderWalk& walk, ParamStartScan& param)
        : m_journal(journal), m_volumePath(volumePath), m_walk(walk), m_param(param) {}

    /// Scans the files that earlier scans left unresolved, then all that has changed since the journal's start
    /// position; each of them once. Gives OXEL_ENUM_STOP when stopped, OXEL_ERR_FAIL when the journal cannot be read.
    Status DoJournalScan(const PathSet& previousVirusFiles);

private:
    void ScanPreviousVirusFiles(const PathSet& paths);
    bool EnumerateChanges();
    bool ReadFrom(USN start, DWORD& error);
    void OnUsnRecord(const USN_RECORD& record);

    /// False when there is no such file.
    bool ScanPathIfNotExcluded(const WString& path);

    bool IsStopped();

    const JournalCreator& m_journal;
    const WStringView m_volumePath;
    FolderWalk& m_walk;
    ParamStartScan& m_param;
    std::unordered_set<std::uint64_t> m_scanned;  ///< File reference numbers.
    bool m_stopped = false;
};

}  // namespace oxel
