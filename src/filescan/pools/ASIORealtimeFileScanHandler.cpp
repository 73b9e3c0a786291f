/*
 * Carries the action on a real-time detection from the request's thread to a worker. The
 * constructor copies the finished scan and turns its pointers to the job's own members.
 * InitKoraContext must then succeed before Run, since it puts the engine context into the scan's
 * request. Run waits out the configured delay, takes the action through Act and reports progress
 * at the end. The destructor closes the context while the request it was built from still exists.
 */
#include "filescan/pools/ASIORealtimeFileScanHandler.h"

#include "callbacks/record/RecordTexts.h"
#include "filescan/Requester.h"
#include "filescan/realtime/RealtimeRequest.h"
#include "filescan/road/DoFileScan.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "platform/abi/detection/SuspiciousObject.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/backup/Backup.h"

namespace oxel {

// The initializers build on one another in the order of declaration: m_context and m_scan take
// m_request.Param(), and m_scan also takes the characters of m_path. Declaring m_request or m_path
// after them would hand them members that are not constructed yet.
CASIORealtimeFileScanHandler::CASIORealtimeFileScanHandler(PluginInterfaceOrganizer* organizer, const FileScan& verdict,
                                                           FileScanCallbacks& callbacks)
    : m_organizer(organizer),
      m_path(verdict.Path()),
      m_maxScanSize(verdict.request.maxScanSize),
      m_delayMs(g_cSCMGSystemConfig.GetAsyncScanActionDelay()),
      m_request(organizer, verdict.param),
      m_context(m_request.Param()),
      m_scan(m_request.Param(), callbacks, verdict.data.m_JobType, m_path.c_str()) {
    CopyVerdict(verdict);
}

CASIORealtimeFileScanHandler::~CASIORealtimeFileScanHandler() {
    DeInitKoraContext();
}

void CASIORealtimeFileScanHandler::DeInitKoraContext() {
    if (const Status status = m_context.DeInitKora(); Failed(status)) {
        LOG_ERROR << "[AsyncRealtime] Deinit Kora Scan Context Error, iRet = " << status;
    }
}

/// Every pointer of the two records that led into the request leads into the job afterwards.
void CASIORealtimeFileScanHandler::CopyVerdict(const FileScan& verdict) {
    DetectionRecord& record = m_scan.record;
    CopyKoraScanParameter(record, verdict.record);
    CommitRecordPaths(record);
    record.member = verdict.record.member;
    record.resource.request = &m_request.Param().Task();

    if (verdict.data.parentProcess != nullptr) {
        m_parentProcess = std::make_unique<KoraxParentProcessInfo>(*verdict.data.parentProcess);
    }
    KoraCallbackData& data = m_scan.data;
    // This assignment brings over the verdict's pointers as they are, so the replacements below
    // must come after it. A pointer left out would still lead into the request, which may be gone
    // when the job runs.
    data = verdict.data;
    data.m_pParamStartScan = &m_request.Param();
    data.m_pKoraScanParameter = &record;
    data.subjectPath = m_path.c_str();
    data.parentProcess = m_parentProcess.get();
    data.m_pKoraxSourceQuery = &m_sourceQuery;
    if (data.m_pKoraxDeepScan) {  // The job's scans write to it.
        data.m_pKoraxDeepScan = std::make_shared<OXEL_KoraxDeepScanData>(*data.m_pKoraxDeepScan);
    }
}

bool CASIORealtimeFileScanHandler::InitKoraContext() {
    if (!m_request.HasSiblings()) {
        LOG_ERROR << "[AsyncRealtime] Interface is not ready.";
        return false;
    }
    if (const Status status = m_context.InitKora(); Failed(status)) {
        LOG_ERROR << "[AsyncRealtime] Init Kora Scan Context Error, iRet = " << status;
        return false;
    }
    m_scan.request.context = m_context.Handle();
    return true;
}

void CASIORealtimeFileScanHandler::Run() {
    if (m_delayMs != 0) {
        LOG_DETAIL << "[AsyncRealtime] Prepare to start action";
        Sleep(m_delayMs);
    }
    LOG_TRACE << "[AsyncRealtime] Start to process realtime asynchronous scan action task. File=" << m_path;
    SetRemoteFileLfaMode(m_scan, m_request.Access(), m_maxScanSize);
    const Status status = Act();

    ScanProgressEvent event = m_scan.ProgressEvent();
    event.countedFlag = ToUnderlying(JobType::Path);
    // The event goes out whether or not Act succeeded, and after Act has left the requester's
    // identity and finished the backup.
    m_scan.Report(event);
    if (Failed(status) && status != OXEL_SCAN_QUIETLY_ENDED) {
        LOG_ERROR << "[AsyncRealtime] Fail to call extEngineKORA CallFunc(), ID: CMD_KORA_ENG_SCAN_FILE, File path: "
                  << m_path << ", Error code: " << status;
    }
}

Status CASIORealtimeFileScanHandler::Act() {
    DetectionRecord& record = m_scan.record;
    const bool needsRequester = NeedsRequester(m_scan, m_request.Access());

    // The requester may not create files in the backup folder, so a place for the copy is made before acting as it.
    const WString backupPath = AssignBackupPath(needsRequester, m_organizer, record);
    // Scope objects end in reverse order, asRequester first and then this one. The backup is
    // therefore deleted or moved after the impersonation has ended, also when DoFileScan throws.
    const ScopeExit finishBackup([&] { DeleteOrMoveBackupFile(backupPath); });

    // Stays empty when no requester is needed or none is known; the scan is then not marked as
    // impersonated.
    const std::optional<Requester> requester =
        needsRequester ? KnownRequester(record.nSubjectThreadId, record.nSubjectProcessId) : std::nullopt;
    const RequesterScope asRequester(requester, "[AsyncRealtime] Fail to call RevertToSelfIfNeed asImpersonate: ");
    if (requester) {
        m_scan.MarkImpersonated();
    }
    return DoFileScan(m_scan, {.inSnaregateFolder = m_scan.param.inSnaregateFolder, .realtime = true});
}

}  // namespace oxel
