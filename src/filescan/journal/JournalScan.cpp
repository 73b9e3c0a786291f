/*
 * Decides whether a drive is scanned through its change journal or by walking all its folders, and
 * carries out the choice. Each obstacle on the way, such as a partial scan, another file system or
 * no journal, falls back to the full walk. With a journal, the position at its end is noted before
 * any file is handed on. The enumeration only hands files over, so the caller records that
 * position separately, once they have all been scanned.
 */
#include "filescan/journal/JournalScan.h"

#include "filescan/journal/RecordScan.h"
#include "filescan/manual/FolderWalk.h"
#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/PathServices.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

std::optional<WCHAR> DriveLetterOf(WStringView path) {
    // The last colon counts, and the letter is the character before it: `\\?\C:\` gives C.
    const std::size_t colon = path.rfind(TEXT(':'));
    return colon == WStringView::npos || colon == 0 ? std::nullopt : std::optional(path[colon - 1]);
}

}  // namespace

Status JournalScan::TryEnableJournalScan() {
    if (!m_param.item->flags.Has(ScanItemFlag::JournalScan) || !g_cSCMGSystemConfig.journalScanEnabled) {
        return m_walk.EnumerateFolder(m_path, m_recurse, m_flags);
    }
    const std::optional<WCHAR> driveLetter = DriveLetterOf(m_path);
    if (!driveLetter) {
        LOG_ERROR << "File path may not be correct for full scan!! Path:" << m_path;
        return ScanWithoutJournal();
    }
    if (!CoversWholeDrive()) {
        return ScanWithoutJournal();
    }
    if (FileSystemKind kind{}; !GetFileSystemKind(*driveLetter, kind) || kind != FileSystemKind::Ntfs) {
        LOG_TRACE << "Journal: File system is not NTFS. Disable Journal scan!";
        return ScanWithoutJournal();
    }
    LOG_TRACE << "Journal: Try to enable Journal scan!";
    return DoJournalScan(*driveLetter);
}

/// A volume has one position, so a scan of less than all of it must neither rely on that nor move it.
bool JournalScan::CoversWholeDrive() const {
    // `C:\` leaves `:\` and passes, while `C:\Users` leaves `:\Users` and does not. The caller has
    // already found a colon in the path, so there is a first character to skip. A wildcard would
    // leave files out, so it rules the journal out as well.
    return RemoveLongPathPrefix(m_path).substr(1) == TEXT(":\\") && m_recurse && m_param.item->file.wszWildCard[0] == 0;
}

Status JournalScan::ScanWithoutJournal() {
    // From here on the item counts as an ordinary scan. No journal is held either, so no position
    // is going to be recorded for it.
    m_param.item->flags.Clear(ScanItemFlag::JournalScan);
    return m_walk.EnumerateFolder(m_path, m_recurse, m_flags);
}

Status JournalScan::DoJournalScan(WCHAR driveLetter) {
    m_manager = std::static_pointer_cast<JournalScanManager>(g_pScanManager->Journal().InUse());
    m_journal = m_manager ? m_manager->PrepareVolume(driveLetter, m_path) : nullptr;
    if (!m_journal) {
        LOG_TRACE << "Journal: Change Journal doesn't exist on system or can't be created! Use traditional scan.";
        return ScanWithoutJournal();
    }
    // This must come before the first-run question: taking up a saved position ends the first run,
    // and so spares the volume a full scan after a restart.
    UpdateJournalNextUsn();
    m_isFirstRun = m_manager->IsJournalFirstRun(driveLetter);
    // Must be read before the enumeration. If it were read afterwards, a file that changed after
    // its scan but before the end would lie before the recorded position and be missed next time.
    m_endBeforeScan = m_journal->QueryCurrentUsn();
    return m_isFirstRun ? ScanFirstRun() : ScanChanges();
}

/// Takes up the position that the volume had before the restart.
void JournalScan::UpdateJournalNextUsn() {
    JournalControl& control = g_pScanManager->Journal();
    if (!g_cSCMGSystemConfig.journalSupportsReboot || !control.HasSavedPositions()) {
        return;
    }
    // The position is looked up by the journal's ID, since it has a meaning only in the journal
    // that it was saved from.
    if (const std::optional<USN> saved = control.TakeSavedPosition(m_journal->JournalId())) {
        if (!m_manager->SetPosition(m_path, *m_journal, *saved)) {
            LOG_WARNING << "Journal: Can't get journal info for " << m_path;
            return;
        }
        LOG_TRACE << "Journal: Change " << m_path << " next USN.";
    }
    control.UpdateJournalFirstRunFlag();
}

Status JournalScan::ScanFirstRun() {
    const WString testPath = g_cSCMGSystemConfig.GetJournalTestPath();
    const Status status =
        testPath.empty() ? m_walk.EnumerateFolder(m_path, m_recurse, m_flags) : EnumerateTestPath(testPath);
    if (Failed(status) || status == OXEL_ENUM_STOP) {
        LOG_TRACE << "Journal: Need full scan for " << m_path
                  << " nex time because this full scan status is not success. status:" << status;
    }
    return status;
}

/// Spares a tester the wait for the full scans: one folder stands in for them all.
Status JournalScan::EnumerateTestPath(const WString& testPath) {
    const std::optional<WCHAR> testDrive = DriveLetterOf(testPath);
    if (!testDrive) {
        return OXEL_ERR_FAIL;
    }
    if (UpperCase(*testDrive) != UpperCase(m_journal->DriveLetter())) {
        LOG_TRACE << "QA Journal: skip scanning " << m_path;
        // Counts as a full scan that went well, so this drive too can move on to journal scans
        // without a file having been read.
        return OXEL_SUCCESS;
    }
    LOG_TRACE << "QA Journal: scan " << testPath << " for testing instead of " << m_path;
    return m_walk.EnumerateFolder(testPath, m_recurse, m_flags);
}

Status JournalScan::ScanChanges() {
    LOG_TRACE << "Journal: Starting Journal scan for " << m_path;
    const PluginInterfaceClass keepsLfaLoaded(g_pScanManager->Organizer(), ID_INTERFACE_LFA);
    // The taken files are held in a member, not in a local, because they must outlast this call:
    // they are dropped only when the position is recorded, and go back if that never happens.
    const Status status =
        RecordScan(*m_journal, m_path, m_walk, m_param).DoJournalScan(m_virusFiles.emplace(m_path).Paths());
    if (status == OXEL_ENUM_STOP) {
        m_param.lastObjectStatus = OXEL_MANUAL_SCAN_STOPPED;  // No file carries a stop that came between two records.
    }
    return status;
}

bool JournalScan::UsesJournal() const {
    // After a fallback to the full walk there is no journal, so this is false and the position
    // must not be recorded.
    return m_journal && g_cSCMGSystemConfig.journalScanEnabled;
}

void JournalScan::RecordPosition() {
    if (m_virusFiles) {
        m_virusFiles->Confirm();
    }
    // Without an end position, or with a journal that has been replaced in the map, the old
    // position stays. A first run then remains a first run.
    if (!m_endBeforeScan || !m_manager->SetPosition(m_path, *m_journal, *m_endBeforeScan)) {
        LOG_WARNING << "Journal: Can't get journal info for " << m_path;
        return;
    }
    if (m_isFirstRun) {
        LOG_TRACE << "Journal: Set this drive to journal scan.";
    }
    if (g_cSCMGSystemConfig.journalSupportsReboot) {
        // Saved only after the position in memory was accepted, so a refused one cannot come back
        // after a restart.
        JournalScanRegistry::Save(m_journal->DriveLetter(), m_journal->JournalId(), *m_endBeforeScan);
    }
}

}  // namespace oxel
