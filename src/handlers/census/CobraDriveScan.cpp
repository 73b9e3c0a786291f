/*
 * Reads the change journal from its start and moves along the detections, which are sorted by
 * landing time, in step with it. A record that falls into the window of the foremost detection has
 * its file number resolved to a path, and if the file is a program, it goes to the census that all
 * drives share. The callback's result steers the reading: it ends once the last window has passed
 * or the census reports a stop.
 */
#include "handlers/census/CobraDriveScan.h"

#include <bit>
#include <optional>
#include <utility>

#include "filescan/journal/FileByFrn.h"
#include "platform/Log.h"
#include "platform/abi/services/SystemInfo.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/volume/UsnJournal.h"

namespace oxel {
namespace {

/// Nothing when the query fails.
std::optional<bool> IsPeFile(PluginInterfaceOrganizer* organizer, const WString& path) {
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "KitSysInfo interface is not ready!";
        return std::nullopt;
    }
    const SiFileStatRequest request{.path = path.c_str(), .fields = SiFileField::IsPe};
    SiFileStat stat;
    if (const Status status = systemInfo.CallFunc(CMD_SI_QUERY_FILE_STAT, &request, &stat); Failed(status)) {
        LOG_ERROR << "ERROR on CMD_SI_QUERY_FILE_STAT asRet = " << status;
        return std::nullopt;
    }
    LOG_TRACE << "bIsPE=" << stat.isPe << "; " << path;
    return stat.isPe != 0;
}

}  // namespace

Status CobraDriveScan::Run() {
    DWORD error = ERROR_SUCCESS;
    m_volume = OpenVolumeHandle(m_driveLetter, &error);
    if (!m_volume) {
        LOG_ERROR << "RscVolumeHandleMgt allocation failed, last error = " << error;
        return OXEL_ERR_OPEN_FAILED;
    }
    UsnJournalDataV0 journal{};
    if (!QueryUsnJournal(m_volume, journal, &error)) {
        LOG_ERROR << "QueryUsnJournal failed, last error = " << error;
        return OXEL_ERR_QUERY_FAILED;
    }
    const auto onRecord = [this](const USN_RECORD& record) { return OnUsnRecord(record); };
    const bool reachedEnd = EnumUsnData(m_volume, 0, journal.UsnJournalID, onRecord, error, USN_REASON_CLOSE);
    // The reading also ends early when the callback has passed the last window, which is success
    // and leaves no detection ahead. With detections left, the cause was a stop or a read error.
    if (!reachedEnd && !m_ahead.empty()) {
        LOG_ERROR << "EnumerateReadUsnData failed, last error = " << error;
        return OXEL_ERR_FAIL;
    }
    return OXEL_SUCCESS;
}

bool CobraDriveScan::OnUsnRecord(const USN_RECORD& record) {
    std::int64_t tFrnTime = 0;
    // A time that cannot be converted skips the record only; the reading goes on.
    if (m_processed.contains(record.FileReferenceNumber) ||
        !FileTimeToTimeTChecked(std::bit_cast<FILETIME>(record.TimeStamp.QuadPart), tFrnTime)) {
        return true;
    }
    // The journal is taken to be in the order of time, so a window that it has passed is not looked at again.
    while (!m_ahead.empty() && tFrnTime - m_scan.windowSeconds > m_ahead.front().landingTime) {
        // With a window of 60 and a landing time of 1000, a record at 1060 is still inside, and
        // one at 1061 drops the detection, as 1001 > 1000. Where windows overlap, a file is
        // matched with the earliest detection that is left.
        m_ahead = m_ahead.subspan(1);
    }
    if (m_ahead.empty()) {
        LOG_TRACE << "tFrnTime is over all timewindow ";
        return false;
    }
    const CobraQueueItem& detection = m_ahead.front();
    // For a landing time of 1500 and a window of 60, a record at 1439 is too early and one at 1440
    // is inside.
    const bool isBeforeWindow = tFrnTime + m_scan.windowSeconds < detection.landingTime;
    return isBeforeWindow || ScanCandidate(record.FileReferenceNumber, detection);
}

/// False after a stop. A file on which a query fails is tried again at its next record.
bool CobraDriveScan::ScanCandidate(std::uint64_t frn, const CobraQueueItem& detection) {
    WString path;
    if (!GetFullPathByFrn(WString{m_driveLetter, TEXT(':'), TEXT('\\')}, m_volume.Get(), frn, path)) {
        LOG_WARNING << "Journal: failed to query full path for FRN.";
        return true;
    }
    const std::optional<bool> isPe = IsPeFile(m_scan.organizer, path);
    if (!isPe) {
        return true;
    }
    Status status = OXEL_SUCCESS;
    if (*isPe) {
        scan::CobraBlob blob(std::move(path), detection);
        status = m_scan.census.ScanFile(blob);
    }
    // A file that is no program also arrives here with success, so its later records cost no
    // further query. After a failed census the file stays out of the set and gets another try.
    if (Succeeded(status)) {
        m_processed.insert(frn);
    }
    return status != OXEL_SNAKE_SCAN_STOPPED;
}

}  // namespace oxel
