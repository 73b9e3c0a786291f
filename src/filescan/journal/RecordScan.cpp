/*
 * Feeds the folder walk with single files instead of a folder enumeration. Files left over from
 * earlier scans come first, then those named by the journal's records, and both go through the
 * same routine, which imitates the walk's folder and file events. A set of file reference numbers
 * links the two phases, so that a file with many records is handed over once. A stop, whether
 * requested or returned by the walk, is latched in one flag that ends both loops.
 */
#include "filescan/journal/RecordScan.h"

#include <optional>

#include "filescan/journal/FileByFrn.h"
#include "filescan/journal/VirusFiles.h"
#include "filescan/manual/FolderWalk.h"
#include "platform/Log.h"

namespace oxel {
namespace {

/// Gives the folder with its last backslash.
std::optional<WString> SplitAtLastSlash(WStringView path) {
    const std::size_t slash = path.rfind(TEXT('\\'));
    if (slash == WStringView::npos) {
        LOG_ERROR << "Journal: Can't find a slash in the string: " << path;
        return std::nullopt;
    }
    return WString(path.substr(0, slash + 1));
}

DWORD FindFile(const WString& path, WIN32_FIND_DATAW& found) {
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    FindClose(search);
    return ERROR_SUCCESS;
}

// Tells a file that is gone, which can be forgotten, from one that merely could not be reached and
// must be tried again.
bool SaysNoSuchFile(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

bool GetFileInfoByPath(const WString& path, BY_HANDLE_FILE_INFORMATION& information) {
    // No access rights are requested, as only the file's information is read.
    const ScopedHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        LOG_ERROR << "Journal: Failed to create file for getting file info!";
        return false;
    }
    if (!GetFileInformationByHandle(file.Get(), &information)) {
        LOG_ERROR << "Journal: Failed to get file info!";
        return false;
    }
    return true;
}

std::uint64_t FrnOf(const BY_HANDLE_FILE_INFORMATION& information) {
    // Widened before the shift, which would otherwise lose the high half. High 0x00010000 and low
    // 0x2A give 0x000100000000002A, the form in which NTFS journal records carry the number.
    return std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
}

// Folders are not scanned themselves. A deletion leaves nothing to scan, and a rename writes a
// further record under the new name.
bool NamesPresentFile(const USN_RECORD& record) {
    return (record.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (record.Reason & (USN_REASON_FILE_DELETE | USN_REASON_RENAME_OLD_NAME)) == 0;
}

}  // namespace

Status RecordScan::DoJournalScan(const PathSet& previousVirusFiles) {
    // Comes before the journal so that the numbers of these files are already in the set when
    // their records turn up.
    ScanPreviousVirusFiles(previousVirusFiles);
    if (m_stopped) {
        LOG_TRACE << "Journal: Manual scan stop between scanning previous virus files!!";
        return OXEL_ENUM_STOP;
    }
    if (!EnumerateChanges()) {
        return OXEL_ERR_FAIL;
    }
    return m_stopped ? OXEL_ENUM_STOP : OXEL_SUCCESS;
}

void RecordScan::ScanPreviousVirusFiles(const PathSet& paths) {
    // Files that are found unresolved during this loop are added to the root's own set, not to
    // this one, so the iteration stays valid.
    for (const WString& path : paths) {
        if (IsStopped()) {
            return;
        }
        // The file is identified first: its scan may remove it.
        BY_HANDLE_FILE_INFORMATION information{};
        // The attributes are asked for first, so that a leftover file that has since been deleted
        // is not logged as a failure to open.
        const bool identified =
            GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && GetFileInfoByPath(path, information);
        // Without identification the number would be 0, so nothing is inserted. The file may then
        // be scanned a second time if the journal names it.
        if (ScanPathIfNotExcluded(path) && identified) {
            m_scanned.insert(FrnOf(information));
        }
    }
}

/// False when some records could not be read. A stop is no failure.
bool RecordScan::EnumerateChanges() {
    USN start = m_journal.StartUsn();
    LOG_TRACE << "Journal: JournalID:" << m_journal.JournalId() << " Usn:" << start;
    DWORD error = ERROR_SUCCESS;
    if (ReadFrom(start, error)) {
        return true;
    }
    // Deliberately no full scan: on a busy volume the journal wraps all the time.
    if (error == ERROR_JOURNAL_ENTRY_DELETED) {
        // The start position is older than the oldest record kept. With a start of 4096 and a
        // first record at 65536, what lay between is gone, and reading resumes at 65536. A file
        // that changed only in that gap is not scanned now.
        UsnJournalDataV0 current{};
        if (!QueryUsnJournal(m_journal.Volume(), current, &error)) {
            LOG_ERROR << "Journal: failed to query journal for ERROR_JOURNAL_ENTRY_DELETED error recovery. LastError="
                      << error;
            return false;
        }
        LOG_WARNING << "Journal: Change start USN from " << start << " to " << current.FirstUsn
                    << ". This might lead virus leak.";
        start = current.FirstUsn;
        if (ReadFrom(start, error)) {
            return true;
        }
    }
    LOG_ERROR << "Journal: Failed to enum USN data!! LastError = " << error << " Journal ID: " << m_journal.JournalId()
              << " start USN = " << start;
    return false;
}

bool RecordScan::ReadFrom(USN start, DWORD& error) {
    const auto onRecord = [this](const USN_RECORD& record) {
        if (!IsStopped()) {
            OnUsnRecord(record);
        }
        return !m_stopped;
    };
    // A stop breaks the enumeration off through the callback's result, and must not be reported as
    // a read error.
    return EnumUsnData(m_journal.Volume(), start, m_journal.JournalId(), onRecord, error) || m_stopped;
}

void RecordScan::OnUsnRecord(const USN_RECORD& record) {
    const std::uint64_t frn = record.FileReferenceNumber;
    // Skipping later records of a scanned file loses nothing: a change made during this scan lies
    // behind the position that is recorded, and is read again next time.
    if (m_scanned.contains(frn) || !NamesPresentFile(record)) {
        return;
    }
    WString path;
    // The path is the file's present one, not the name in the record, so a file renamed since is
    // still found. A file that fails here stays out of the set, and its next record tries again.
    if (GetFullPathByFrn(m_volumePath, m_journal.Volume().Get(), frn, path) && ScanPathIfNotExcluded(path)) {
        m_scanned.insert(frn);
    }
}

bool RecordScan::ScanPathIfNotExcluded(const WString& path) {
    const std::optional<WString> folder = SplitAtLastSlash(path);
    if (!folder) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    if (const DWORD error = FindFile(path, found); error != ERROR_SUCCESS) {
        LOG_ERROR << "Journal: Can't FindFirstFile for " << path;
        // The position is going to move past this file's record, so a file that exists but cannot
        // be reached, as with access denied, is remembered for the next scan.
        if (!SaysNoSuchFile(error)) {
            AddVirusFile(m_volumePath, path);
        }
        return false;
    }

    const EnumFolderRecord folderEvent{folder->c_str(), found.dwFileAttributes, &m_walk, &m_param};
    // The walk judges the folder before the file, as in an enumeration. An excluded folder counts
    // as handled, so further records of the same file are not looked up again.
    if (Failed(FolderWalk::EnumFileCB(EnumRecordType::Folder, &folderEvent))) {
        LOG_TRACE << "Journal: Hit folder exclusion, skip file:" << path;
        return true;
    }
    const EnumFileRecord fileEvent{.folder = folder->c_str(),
                                   .name = found.cFileName,
                                   .attributes = found.dwFileAttributes,
                                   .sizeHigh = found.nFileSizeHigh,
                                   .sizeLow = found.nFileSizeLow,
                                   .callerValue1 = &m_walk,
                                   .callerValue2 = &m_param};
    // Plain assignment cannot undo an earlier stop, since both callers check for one just before.
    m_stopped = FolderWalk::EnumFileCB(EnumRecordType::File, &fileEvent) == OXEL_ENUM_STOP;
    return true;
}

bool RecordScan::IsStopped() {
    m_stopped = m_stopped || m_param.control->IsStopped();
    return m_stopped;
}

}  // namespace oxel
