// Serves a manual scan of a drive from the drive's change journal, where that is asked for and possible. A volume's
// first scan is a full one; each later one scans what has changed since the last good one began.
#pragma once

#include <memory>
#include <optional>

#include "filescan/journal/JournalScanManager.h"
#include "filescan/journal/VirusFiles.h"
#include "platform/enumeration/EnumRecords.h"

namespace oxel {

class FolderWalk;

/// Serves one item, on the thread that started the scan.
class JournalScan {
public:
    /// `path` is the item's, in the long-path form.
    JournalScan(FolderWalk& walk, ParamStartScan& param, const WString& path, bool recurse, EnumFlags flags)
        : m_walk(walk), m_param(param), m_path(path), m_recurse(recurse), m_flags(flags) {}

    /// Hands the walk the changed files or else all files, and gives the status of that enumeration.
    Status TryEnableJournalScan();

    /// Whether the item has a journal, and the setting still allows its use.
    [[nodiscard]] bool UsesJournal() const;

    /// For an item that uses the journal, once every file has been scanned. Without it the volume's position stays,
    /// and the next scan does this one's work again.
    void RecordPosition();

private:
    [[nodiscard]] bool CoversWholeDrive() const;
    Status DoJournalScan(WCHAR driveLetter);
    Status ScanWithoutJournal();
    Status ScanFirstRun();
    Status EnumerateTestPath(const WString& testPath);
    Status ScanChanges();
    void UpdateJournalNextUsn();

    FolderWalk& m_walk;
    ParamStartScan& m_param;
    const WString& m_path;
    const bool m_recurse;
    const EnumFlags m_flags;

    std::shared_ptr<JournalScanManager> m_manager;
    std::shared_ptr<JournalCreator> m_journal;
    bool m_isFirstRun = true;
    std::optional<USN> m_endBeforeScan;  ///< What changes during the scan lies behind this, and is read next time.
    std::optional<TakenVirusFiles> m_virusFiles;
};

}  // namespace oxel
