/*
 * Scans one file in passes, where a pass is an engine scan followed by the steps that its outcome
 * calls for. The engine's callbacks leave their conclusions in the callback flags and the record,
 * and the steps read and change both, so their order matters. The loop ends when no rescan is
 * asked for or the limit is reached. The final state then decides on DoPeDif, the right-click
 * cache and whether the next journal scan comes back to the file.
 */
#include "filescan/road/DoFileScan.h"

#include <cstdint>

#include "callbacks/EngineContext.h"
#include "callbacks/archive/ArchiveLayerTable.h"
#include "filescan/journal/VirusFiles.h"
#include "filescan/pedif/DoPeDif.h"
#include "filescan/realtime/DenyLists.h"
#include "filescan/restore/KrbRestore.h"
#include "filescan/road/CobraTarget.h"
#include "filescan/road/DeferScan.h"
#include "filescan/road/DoAction.h"
#include "filescan/road/RightClickCache.h"
#include "filescan/road/SourceQuery.h"
#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/filters/PathServices.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// What the callbacks of one pass conclude.
constexpr Flags<CallbackFlag> PASS_OUTCOME{CallbackFlag::RescanAfterClean, CallbackFlag::GenericCleanRescan,
                                           CallbackFlag::ActionDecided, CallbackFlag::CloudRescanNeeded};

// The family sits in bits 16 to 28: 0x000B0012 masks to 0x000B0000 and matches, 0x00070012 does
// not. The mask drops the top three bits, so the failure 0x800B0001 would match too, which is why
// success is tested separately.
bool IsCleanupEngineSuccess(Status status) {
    constexpr std::uint32_t familyMask = 0x1FFF0000;
    constexpr std::uint32_t cleanupEngineFamily = 0x000B0000;
    return Succeeded(status) && (ToUnderlying(status) & familyMask) == cleanupEngineFamily;
}

/// One call of DoFileScan. Each pass is a scan, and the steps that follow from it.
class ScanPasses {
public:
    ScanPasses(FileScan& scan, const ScanRoad& road) : m_scan(scan), m_road(road) {
        // The callback data outlives this object but points at one of its members, so the
        // destructor takes the pointer back, and copying is ruled out.
        m_scan.data.layerTable = road.realtime ? nullptr : &m_layers;
    }
    ScanPasses(const ScanPasses&) = delete;
    ScanPasses& operator=(const ScanPasses&) = delete;
    ~ScanPasses() { m_scan.data.layerTable = nullptr; }

    Status Run();
    void KeepForNextJournalScan() const;

private:
    enum class Next {
        Rescan,
        RepeatPass,  ///< A rescan that does not count against the limit.
        Leave,
    };

    void ScanFirst();
    void Scan();
    void EndWithoutAction();
    Next FollowScan(bool isLastPass);
    void DenyBlockedPaths();
    void PreferCloudRescan();
    void WithdrawSystemClean();
    void RescanAfterSystemClean();
    void RetryAfterShareViolation();
    Next Restore();
    void ActOnVerdict(bool decided, bool isLastPass);
    void RememberClean();
    Next EndPass();
    bool IsKnownClean() const;

    void TakeAction() { DoAction(m_scan.param, m_scan.record, &m_scan.result, m_scan.data); }

    FileScan& m_scan;
    const ScanRoad& m_road;
    // These references are bound through m_scan, which therefore has to stay declared before them.
    Flags<CallbackFlag>& m_flags = m_scan.data.flags;
    ActionResult& m_action = m_scan.record.result;

    ArchiveLayerTable m_layers;
    PathSet m_systemCleanedThreats;
    bool m_detected = false;             ///< In any pass.
    Status m_callStatus = OXEL_SUCCESS;  ///< Of the latest scan command.
    Status m_status = OXEL_ERR_INTERFACE_MISSING;
};

Status ScanPasses::Run() {
    const int limit = g_cSCMGSystemConfig.recursiveCleanLimit;
    m_scan.data.passCount = 0;
    // With a limit of 3 the counter runs from 0 to 3, so at most three counted rescans follow the
    // first pass. A pass repeated after a failed restore keeps its number, and with it the answer
    // to whether it is the last.
    for (int pass = 0; pass <= limit;) {
        ScanFirst();
        if (m_scan.param.control->uiScanFlags.Has(ScanFlag::AssignNoAction)) {
            EndWithoutAction();
            return m_status;
        }
        const Next next = FollowScan(pass == limit);
        if (next == Next::Leave) {
            break;
        }
        if (next == Next::Rescan) {
            ++pass;
        }
        m_scan.data.isFirstScan = false;
    }
    // A detection in an earlier pass still counts here, so a file that was cleaned or restored on
    // the way does not get this step.
    if (!m_detected) {
        DoPeDif(m_scan);
    }
    if (IsKnownClean()) {
        AddToRightClickCache(m_scan.param, m_scan.Path(), m_scan.result.fileSize);
    }
    return m_status;
}

/// The scan that opens a pass, unless the caller has made it already.
void ScanPasses::ScanFirst() {
    ++m_scan.data.passCount;
    // The outcome flags of a scan made beforehand are still to be acted on, so this path leaves
    // them in place. Before an ordinary scan they are cleared, or the last pass's conclusions
    // would be taken for new ones.
    if (m_flags.Has(CallbackFlag::SkipNextScan)) {
        m_flags.Clear(CallbackFlag::SkipNextScan);
        return;
    }
    m_flags.Clear(PASS_OUTCOME);
    Scan();
}

void ScanPasses::Scan() {
    m_status = m_callStatus = m_scan.param.NoteScanCall(SendScanRequest(m_scan.param, m_scan.request, m_scan.result));
    m_scan.request.flags.Clear(KoraScanFlag::BufferHoldsFile);  // Any further scan is of a file that has changed.
}

/// The callbacks abort such a scan at a detection or an archive member. Any other error of the engine is a real one.
void ScanPasses::EndWithoutAction() {
    LOG_TRACE << "NO_ACTION is assigned. Jump to exit.";
    const bool detected = !FieldText(m_scan.record.threat.wszName).empty();
    m_scan.record.flag.Set(RecordFlag::Detected, detected);

    const bool aborted = detected || m_flags.Has(CallbackFlag::ArchiveMemberReported);
    const Status scanned = EngineStatus(m_callStatus, m_scan.result.status);
    // A detection or a reported member explains a bad engine status, so the call's own status is
    // given instead. A skipped object is treated the same way, as IsScanSuccess accepts it.
    m_status = aborted || IsScanSuccess(scanned) ? m_callStatus : scanned;
}

// PreferCloudRescan clears flags that RescanAfterSystemClean and the test of `decided` look at, so
// it comes before both. WithdrawSystemClean has to change the record's options before the first
// action is taken. `decided` is worked out after the two steps that may scan again, because such a
// scan can change the record and the flags.
ScanPasses::Next ScanPasses::FollowScan(bool isLastPass) {
    AddDeferScanTask(m_scan, m_status);
    DenyBlockedPaths();
    PreferCloudRescan();
    WithdrawSystemClean();
    RescanAfterSystemClean();
    RetryAfterShareViolation();
    if (m_road.realtime && m_flags.Has(CallbackFlag::ArchiveMemberReported) &&
        g_cSCMGSystemConfig.marksRealtimeArchives) {
        m_action.flags.Set(ResultFlag::RealtimeArchive);
    }
    const bool decided = m_scan.record.flag.Has(RecordFlag::Detected) && m_flags.Has(CallbackFlag::ActionDecided);
    if (decided) {
        m_detected = true;
        AddCobraTarget(m_scan.param, m_scan.record, g_ullInstallTime);
        if (m_flags.Has(CallbackFlag::RestorePossible)) {
            return Restore();
        }
    }
    ActOnVerdict(decided, isLastPass);
    LOG_TRACE << "bSkyqRescan=" << (m_flags.Has(CallbackFlag::CloudRescanNeeded) ? "True" : "False")
              << " bskyQQueryFailed=" << m_scan.skyqRescan << " iSkyqQueryResult=" << m_scan.result.skyq.mode;
    RememberClean();
    return EndPass();
}

/// Keeps a blocked file out of reach until its action has been taken: itself, the file that hosts it, and its folder.
void ScanPasses::DenyBlockedPaths() {
    CDenyItem* collector = m_road.denyCollector;
    if (collector == nullptr || !collector->IsFeatureEnabled() || m_scan.param.item->status != OXEL_ACCESS_BLOCKED) {
        return;
    }
    const WStringView path = m_scan.Path();
    LOG_TRACE << "m_pwszFilePath = " << path << ", pEventDenyItem->IsFeatureEnabled() = " << true;
    collector->InsertDenyListPath(path);

    const std::size_t backslash = path.rfind(TEXT('\\'));
    if (backslash == WStringView::npos) {
        return;
    }
    // The search starts at the last backslash, which keeps the drive's colon out of it.
    // C:\dir\a.txt:s puts three paths on the list: itself, C:\dir\a.txt and C:\dir. Without a
    // stream there are two, and without a backslash just the path itself.
    if (path.find(TEXT(':'), backslash) != WStringView::npos) {
        collector->InsertDenyListPath(path.substr(0, path.rfind(TEXT(':'))));
    }
    collector->InsertDenyListPath(path.substr(0, backslash));
}

/// A verdict that waits for the cloud is not acted on, unless the file has been cleaned already.
void ScanPasses::PreferCloudRescan() {
    // With ActionDecided gone the pass neither counts as a detection nor tries a restore, and
    // CloudRescanNeeded makes EndPass leave the loop.
    if (m_scan.result.skyq.mode == SkyqRescanMode::TaskManager && !m_flags.Has(CallbackFlag::CleanedEventPosted)) {
        m_flags.Clear({CallbackFlag::GenericCleanRescan, CallbackFlag::ActionDecided});
        m_flags.Set(CallbackFlag::CloudRescanNeeded);
    }
}

// RememberClean collects the names of threats that the cleanup engine has dealt with in this call.
// When one turns up again, the option is taken away, so that the same system clean is not repeated
// pass after pass.
void ScanPasses::WithdrawSystemClean() {
    Flags<ResourceFlag>& options = m_scan.record.resource.flags;
    if (m_systemCleanedThreats.contains(FieldText(m_scan.record.threat.wszName))) {
        options.Clear(ResourceFlag::SystemClean);
        LOG_TRACE << "Disable SystemClean due to multiple clean, ActionResult = " << m_action.nActionResult;
    }
    if (m_road.realtime && !g_cSCMGSystemConfig.realtimeSystemCleanEnabled) {
        options.Clear(ResourceFlag::SystemClean);
        LOG_TRACE << "Disable SystemClean due to OXEL_CFG_SCMGR_RT_ENABLE_SYSTEM_CLEAN is false.";
    }
}

/// The engine could not clean the file while the threat was active: the cleanup engine goes first.
void ScanPasses::RescanAfterSystemClean() {
    if (!m_flags.Has(CallbackFlag::GenericCleanRescan)) {
        return;
    }
    m_action.flags.Clear(ResultFlag::MoreToClean);
    TakeAction();
    m_action.flags.Clear(ResultFlag::GenericClean);
    // Unlike ScanFirst, this does not clear the outcome flags first, so what the earlier scan set
    // stays unless a callback changes it.
    Scan();
    AddDeferScanTask(m_scan, m_status);
    if (Failed(m_callStatus)) {
        LOG_ERROR << "DoFileScan(): Failed to call CMD_KORA_ENG_SCAN_FILE, after system clean iRet: " << m_callStatus;
    }
}

// A clean that failed because the file was in use elsewhere gets one more scan. An action still at
// Scan counts as a clean attempt if an archive member was reported. When the retry fails too,
// deletion is suggested but not carried out here.
void ScanPasses::RetryAfterShareViolation() {
    const bool triedToClean =
        m_action.nAction == ActionCode::Clean ||
        (m_action.nAction == ActionCode::Scan && m_flags.Has(CallbackFlag::ArchiveMemberReported));
    if (!m_road.realtime || m_scan.data.lastOpenError != ERROR_SHARING_VIOLATION || Succeeded(m_action.nActionResult) ||
        !triedToClean) {
        return;
    }
    LOG_TRACE << "Due to share violation, try to clean again";
    Scan();
    if (Failed(m_callStatus) || Failed(m_scan.result.status)) {
        LOG_ERROR << "Suggest to delete file because we clean fail again, ret=" << m_callStatus
                  << ", iRet=" << m_scan.result.status;
        m_action.nSuggestedAction = ActionCode::Delete;
    }
}

ScanPasses::Next ScanPasses::Restore() {
    LOG_TRACE << "trigger KRB to restore an infected PE: " << m_scan.Path();
    if (DoKrbRestore(m_scan)) {
        m_scan.result.skyq.mode = SkyqRescanMode::None;
        m_scan.record.flag.Clear(RecordFlag::Detected);
        m_flags.Clear(PASS_OUTCOME);
        m_status = OXEL_SUCCESS;
        return Next::Leave;
    }
    // The engine has left the file alone, and is now to clean it after all. A scan tries no second restore.
    m_flags.Set({CallbackFlag::RestoreFailed, CallbackFlag::SkipActionChecks, CallbackFlag::AlreadyCounted});
    // ScanFirst counts the repeated pass again, so its first count is taken back.
    if (m_scan.data.passCount > 0) {
        --m_scan.data.passCount;
    }
    DestroyRecordMessage(m_scan.record);
    return Next::RepeatPass;
}

void ScanPasses::ActOnVerdict(bool decided, bool isLastPass) {
    const PassAction action = ActionAfterPass(m_scan.record, m_flags, decided, isLastPass);
    if (action == PassAction::GiveUpCleaning) {
        GiveUpCleaning(m_action);
        m_action.flags.Clear(ResultFlag::MoreToClean);
    }
    if (action != PassAction::None) {
        TakeAction();
    }
}

void ScanPasses::RememberClean() {
    if (IsCleanupEngineSuccess(m_action.nActionResult)) {
        m_systemCleanedThreats.emplace(FieldText(m_scan.record.threat.wszName));
    }
    if (m_action.nAction == ActionCode::Clean && Succeeded(m_action.nActionResult)) {
        // Lower case and no prefix give \\?\C:\Dir\A.exe and c:\dir\a.exe the same key, and a
        // lookup needs that form as well. When the insertion is refused, the scan goes on without
        // the entry.
        const WString path = ToLower(WString(RemoveLongPathPrefix(m_scan.Path())));
        if (!g_pScanManager->KoraCleanedCache().Insert(path)) {
            LOG_WARNING << "Over MAX_CLEAN_SUCCESS_FILE_CACHE_SIZE, skip storing it in cleaned cache:" << path;
        }
    }
}

// Both cloud cases leave before the engine's status is merged in, so m_status is not updated for
// them. CloudRescanNeeded is set in either case, which keeps IsKnownClean from holding.
ScanPasses::Next ScanPasses::EndPass() {
    if (m_flags.Has(CallbackFlag::CloudRescanNeeded)) {
        m_scan.skyqRescan = true;
        return Next::Leave;
    }
    if (m_scan.result.skyq.mode == SkyqRescanMode::QueryFailed) {
        m_flags.Set(CallbackFlag::CloudRescanNeeded);
        return Next::Leave;
    }
    m_status = EngineStatus(m_callStatus, m_scan.result.status);
    return Succeeded(m_status) && m_flags.Has(CallbackFlag::RescanAfterClean) ? Next::Rescan : Next::Leave;
}

/// Whether the engine got through the whole file, and has nothing more to say about it or any of its members.
bool ScanPasses::IsKnownClean() const {
    return IsScanSuccess(m_status) && !m_scan.record.flag.Has(RecordFlag::Detected) &&
           m_scan.record.threat.type != ThreatType::Unscannable &&
           !m_flags.HasAny({CallbackFlag::CloudRescanNeeded, CallbackFlag::ArchiveMemberReported});
}

/// A scan from the change journal comes to an unchanged file again only if it is told to.
void ScanPasses::KeepForNextJournalScan() const {
    const ScanData& item = *m_scan.param.item;
    if (!item.flags.Has(ScanItemFlag::JournalScan) || item.locator == nullptr) {
        return;
    }
    // A file that was deleted or quarantined is no longer at its path, so there is nothing to come
    // back to.
    const bool removed = Succeeded(m_action.nActionResult) &&
                         (m_action.nAction == ActionCode::Delete || m_action.nAction == ActionCode::Quarantine);
    if (!removed && !IsKnownClean()) {
        AddVirusFile(item.locator, m_scan.Path());
    }
}

}  // namespace

Status DoFileScan(FileScan& scan, const ScanRoad& road) {
    // The flags and the source query have to be in place before the first scan, since the
    // callbacks work from them while it runs. The journal step needs the final state and so
    // follows Run.
    scan.SetRealtimeScanFlags(road.inSnaregateFolder);
    SetSourceQuery(scan.param, scan.data);
    ScanPasses passes(scan, road);
    const Status status = passes.Run();
    passes.KeepForNextJournalScan();
    return status;
}

}  // namespace oxel
