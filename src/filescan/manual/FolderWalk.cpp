/*
 * Starts the enumerations of a manual scan and decides, entry by entry, what is scanned. The
 * service calls EnumFileCB, which Route turns into a call of the member that answers this record
 * type. Files pass the wildcard, exclusion, attribute, visited and cache checks before
 * KoraScanFile scans them or hands them to the pool. An autorun entry starts a nested enumeration
 * of its one file, which comes back through the same callback. The last status and the set of
 * visited paths live in the shared parameter, so a stop met in a nested enumeration can still
 * reach the outer one.
 */
#include "filescan/manual/FolderWalk.h"

#include "filescan/PlainPath.h"
#include "filescan/manual/ManualExclusions.h"
#include "filescan/pools/MultithreadScan.h"
#include "filescan/road/RightClickCache.h"
#include "platform/Log.h"
#include "platform/enumeration/Enumeration.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/CommonScanCache.h"
#include "scanmanager/filters/PathServices.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

// Adds a backslash only where it is missing: "C:\" and "a.txt" give "C:\a.txt". An empty name
// gives the folder with its closing backslash, the form that IsFolderExcluded expects.
WString JoinPath(WStringView folder, WStringView name) {
    WString path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (!folder.ends_with(TEXT('\\'))) {
        path += TEXT('\\');
    }
    path += name;
    return path;
}

bool EndsWalk(Status status) {
    return status == OXEL_MANUAL_SCAN_STOPPED || status == OXEL_ENUM_STOP;
}

}  // namespace

Status FolderWalk::EnumerateFolder(const WString& path, bool recurse, EnumFlags flags) {
    if (m_param.item->file.locatorKind == LocatorKind::File) {
        // `this` and the parameter travel as caller values and come back in each record, so both
        // must outlive the request.
        return BuildEnumFileRequest(m_organizer, {path.c_str(), flags, this, &m_param}, EnumFileCB);
    }
    return BuildEnumFolderRequest(m_organizer, {path.c_str(), recurse, flags, this, &m_param}, EnumFileCB);
}

Status FolderWalk::EnumerateAutoruns(EnumFlags flags) {
    return BuildEnumAutorunRequest(m_organizer, {reinterpret_cast<HANDLE>(m_param.userToken), flags, this, &m_param},
                                   EnumFileCB);
}

Status FolderWalk::EnumFileCB(EnumRecordType type, const void* record) {
    if (record == nullptr) {
        LOG_WARNING << "FileScanHandler::EnumFileCB(): no input parameter.";
        // A missing record is logged and passed over; it does not end the enumeration.
        return OXEL_SUCCESS;
    }
    switch (type) {
        case EnumRecordType::Folder:
            return Route(record, &FolderWalk::OnFolder);
        case EnumRecordType::File:
            return Route(record, &FolderWalk::OnFile);
        case EnumRecordType::Ads:
            return Route(record, &FolderWalk::OnStream);
        case EnumRecordType::Autorun:
            return Route(record, &FolderWalk::OnAutorun);
        default:
            return OXEL_SUCCESS;
    }
}

template <typename Record>
Status FolderWalk::Route(const void* record, Status (FolderWalk::*answer)(const Record&, MetricsTimer&)) {
    // The cast is unchecked. The record type chosen in EnumFileCB must match the parameter type of
    // the member it names.
    const auto& entry = *static_cast<const Record*>(record);
    if (entry.callerValue1 == nullptr) {
        LOG_ERROR << "FileScanHandler::EnumFileCB(): no file scan handler.";
        return OXEL_ERR_FAIL;
    }
    if (entry.callerValue2 == nullptr) {
        LOG_ERROR << "NULL == pParamStartScan";
        return OXEL_ERR_FAIL;
    }
    // Started anew for each record, so a skip is counted with the time spent on that entry alone.
    MetricsTimer timer;
    return (static_cast<FolderWalk*>(entry.callerValue1)->*answer)(entry, timer);
}

Status FolderWalk::OnFolder(const EnumFolderRecord& folder, MetricsTimer& timer) {
    const bool excluded = folder.path != nullptr && m_param.scanOption != nullptr &&
                          IsFolderExcluded(*m_param.scanOption, JoinPath(folder.path, {}), timer);
    // Skipping the folder here is what keeps its files out; OnFile does not test folder exclusions
    // again.
    return excluded ? OXEL_ENUM_SKIP_FOLDER : OXEL_SUCCESS;
}

Status FolderWalk::OnFile(const EnumFileRecord& found, MetricsTimer& timer) {
    if (found.folder == nullptr || found.name == nullptr) {
        return OXEL_ERR_FAIL;
    }
    // Needs only the name, so it comes before the full path is built.
    if (MissesWildcard(*m_param.item, found.name, timer)) {
        return OXEL_SUCCESS;
    }

    FileItem file{.path = JoinPath(found.folder, found.name), .attributes = found.attributes};
    const PlainPath plainPath(file.path.c_str());
    const ScanFlags requested = m_param.control->uiScanFlags;
    if (const ScanOption* option = m_param.scanOption) {
        const WStringView path = plainPath.View();
        if (IsFileExcluded(*option, requested, found, path, timer)) {
            return OXEL_SUCCESS;
        }
        // Kept in the parameter as well as in the item, because OnStream takes the value from
        // there for the streams it is given.
        m_param.inSnaregateFolder = MatchPathPrefixList(path, option->snaregateFolders);
        if (m_param.inSnaregateFolder) {
            LOG_TRACE << path << " hit manual scan snare-gate folder.";
        }
    }
    file.inSnaregateFolder = m_param.inSnaregateFolder;

    // Visited paths matter here only when one of the two flags is set, whereas OnStream and
    // OnAutorun always look them up.
    if (IsSkippedByAttributes(m_param, found.attributes, timer) ||
        (requested.HasAny({ScanFlag::SkipVisitedPaths, ScanFlag::ReportAllResources}) && LookupEntry(file.path))) {
        return OXEL_SUCCESS;
    }
    if (IsInScanCache(plainPath.CStr())) {
        // A cached file never reaches the scanner, which would otherwise report it, so its
        // progress is reported here. It is not marked as visited and leaves the last status as it
        // was.
        ScanManager::ReportScanProgress(*m_param.control, ManualProgressEvent(m_param, file));
        timer.Count(Metric::ManualScanFileSkipCacheHit);
        return OXEL_SUCCESS;
    }

    // With a pool this is the status of handing the file over, not of its scan; scan results come
    // from draining the pool.
    m_param.lastObjectStatus = KoraScanFile(file);
    MarkVisited(file.path);
    // Only a stop ends the walk. A file that merely failed leaves its status behind and the next
    // one follows.
    if (EndsWalk(m_param.lastObjectStatus)) {
        return OXEL_ENUM_STOP;
    }
    // Reached only after a file went to KoraScanFile; skipped and cached files do not pause the
    // loop.
    g_pScanManager->SmartSleep().PauseScanLoop();
    return OXEL_SUCCESS;
}

Status FolderWalk::OnStream(const EnumAdsRecord& stream, MetricsTimer& /*timer*/) {
    if (stream.path == nullptr || LookupEntry(stream.path)) {
        return OXEL_SUCCESS;
    }
    const Status status = KoraScanFile(
        {.path = stream.path, .scanKind = JobType::AlternateStream, .inSnaregateFolder = m_param.inSnaregateFolder});
    MarkVisited(stream.path);
    if (!EndsWalk(status)) {
        return OXEL_SUCCESS;
    }
    m_param.lastObjectStatus = status;  // No file may follow to carry the stop to the caller.
    return OXEL_ENUM_STOP;
}

Status FolderWalk::OnAutorun(const EnumAutorunRecord& entry, MetricsTimer& timer) {
    const WStringView path = ViewOrEmpty(entry.imagePath);
    // Several entries may name the same image; once it is marked, the others are passed over.
    if (path.empty() || LookupEntry(path)) {
        return OXEL_SUCCESS;
    }
    // The folder is cut after its last backslash: "C:\Tools\run.exe" gives "C:\Tools\". A bare
    // "run.exe" gives an empty folder, as npos + 1 wraps to 0.
    if (m_param.scanOption != nullptr &&
        IsFolderExcluded(*m_param.scanOption, WString(path.substr(0, path.rfind(TEXT('\\')) + 1)), timer)) {
        return OXEL_SUCCESS;
    }
    // Many entries name a file that is gone, which is no failure of the scan.
    std::ignore = BuildEnumFileRequest(m_organizer, {entry.imagePath, entry.flags, this, &m_param}, EnumFileCB);
    MarkVisited(path);
    // The nested request's own status was dropped, so a stop is read from the status that OnFile
    // or OnStream left in the parameter.
    return EndsWalk(m_param.lastObjectStatus) ? OXEL_ENUM_STOP : OXEL_SUCCESS;
}

bool FolderWalk::IsInScanCache(const WCHAR* plainPath) const {
    if (HitsRightClickCache(m_param, plainPath)) {
        return true;
    }
    if (HitsCommonScanCache(m_organizer, plainPath)) {
        LOG_TRACE << " hit common scan cache! skip scanning " << plainPath;
        return true;
    }
    return false;
}

// Without a set nothing counts as visited. Lookup and insertion must build the key with the same
// function, or entries would not be found again.
bool FolderWalk::LookupEntry(WStringView path) const {
    return m_param.visitedPaths != nullptr && m_param.visitedPaths->contains(VisitedKeyOf(path));
}

void FolderWalk::MarkVisited(WStringView path) {
    if (m_param.visitedPaths != nullptr) {
        m_param.visitedPaths->insert(VisitedKeyOf(path));
    }
}

Status FolderWalk::KoraScanFile(const FileItem& file) {
    const RawEvent* rawEvent = m_param.Task().event.pOxel_Raw_Event;
    if (rawEvent == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    // Asked before each file, also when a pool takes it, so a stop or pause holds back the
    // queueing as well.
    if (!m_param.control->MayContinue()) {
        return OXEL_MANUAL_SCAN_STOPPED;
    }
    // The engine context and the event's buffer below serve this thread alone and are not used for
    // pooled files.
    if (m_param.multiThreadContext != nullptr) {
        return m_param.multiThreadContext->AddFile(file);
    }

    ScanBuffer scratch;
    // If the event brings no buffer the span stays empty, and the scanner then passes none to the
    // engine.
    if (rawEvent->pucIoBuffer != nullptr) {
        scratch.bytes = {rawEvent->pucIoBuffer, rawEvent->uiIoBufferSize};
    }
    const Status status = m_scanner.ManualKoraScanFile(file, m_param.engineContext, scratch);
    // This engine error is turned into a stop, which ends the whole scan; other failures are
    // logged and concern one file.
    if (status == OXEL_KORA_BREAK_ERR) {
        LOG_WARNING << "get OXEL_KORA_BREAK_ERR, return OXEL_MANUAL_SCAN_STOPPED, stop manual scan. file:" << file.path;
        return OXEL_MANUAL_SCAN_STOPPED;
    }
    if (Failed(status)) {
        LOG_ERROR << "FileScanHandler::KoraScanFile(): " << SCAN_FAILURE_TEXT << file.path
                  << ", Error code: " << status;
    }
    return status;
}

}  // namespace oxel
