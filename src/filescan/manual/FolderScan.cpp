/*
 * Runs one manual scan from the target path to a single status. StartFolderScan prepares the
 * drive, checks that the target opens, sets up the engine context and then walks either the
 * autoruns or the target. The walk runs on the calling thread and hands its files to a pool if one
 * could be started. Enumeration, pool reading and pool scanning each leave a status, and these are
 * merged at the end. The scan parameter is shared by all steps and carries the pool pointer and
 * the last file's status.
 */
#include "filescan/manual/FolderScan.h"

#include <memory>

#include "callbacks/action/ActionManagerCalls.h"
#include "filescan/FileEngineContext.h"
#include "filescan/journal/JournalScan.h"
#include "filescan/manual/DrivePreparation.h"
#include "filescan/manual/FolderWalk.h"
#include "filescan/pools/MultithreadScan.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/ScanOption.h"

namespace oxel {
namespace {

struct WalkOutcome {
    Status enumeration = OXEL_SUCCESS;
    PoolOutcome pool;
};

EnumFlags StreamFlagsOf(const ScanOption* option) {
    if (option == nullptr) {
        LOG_ERROR << "Why?? Manual Scan shall have ScanOption!!";
    }
    // Without an option the streams are enumerated too, so the doubtful case scans more rather
    // than less.
    return option == nullptr || option->scanAlternateDataStreams ? EnumFlags(EnumFlag::EnumAds) : EnumFlags();
}

WalkOutcome WalkAutoruns(PluginInterfaceOrganizer* organizer, const ManualFileScanner& scanner) {
    ParamStartScan& param = scanner.Param();
    // Clears the Autorun option along with the rest, so Walk and PrepareDrive must have read the
    // options before this.
    param.item->file.options = {};
    EnumFlags flags = StreamFlagsOf(param.scanOption);
    flags.Set(EnumFlag::UseLfaIrpApi, g_cSCMGSystemConfig.useLfaIrpApi);
    flags.Set(EnumFlag::UseLfaHiveApi, g_cSCMGSystemConfig.useLfaHiveApi);
    return {.enumeration = FolderWalk(organizer, scanner).EnumerateAutoruns(flags)};
}

/// Null when the scan is to run on this thread alone, as it also does when the pool cannot be started.
std::unique_ptr<MultithreadScan> StartPool(const ManualFileScanner& scanner, const DrivePreparation& drive) {
    // A rescan stays on this thread even when pools are enabled.
    if (!g_cSCMGSystemConfig.multiThreadEnabled || scanner.Param().Task().IsRescan()) {
        return nullptr;
    }
    LOG_TRACE << "i am multi-thread manual scan io reading thread. thread id:" << GetCurrentThreadId();
    auto pool = std::make_unique<MultithreadScan>(scanner, drive.sortsByCluster);
    // A pool that fails to start is destroyed here, and the null result makes the walk scan each
    // file itself.
    return Succeeded(pool->Init(drive.walker)) ? std::move(pool) : nullptr;
}

/// Whether every file has had its turn. The last file is asked too, as an enumeration need not pass a stop on.
bool IsComplete(const WalkOutcome& outcome, const ParamStartScan& param) {
    const auto ranThrough = [](Status status) {
        // The two stop codes are tested by name, so a stop does not pass for a complete run even
        // where Succeeded() accepts it.
        return Succeeded(status) && status != OXEL_ENUM_STOP && status != OXEL_MANUAL_SCAN_STOPPED;
    };
    return ranThrough(outcome.enumeration) && ranThrough(outcome.pool.read) && ranThrough(outcome.pool.scan) &&
           param.lastObjectStatus != OXEL_MANUAL_SCAN_STOPPED;
}

WalkOutcome WalkTarget(PluginInterfaceOrganizer* organizer, const ManualFileScanner& scanner,
                       const DrivePreparation& drive, const WString& path) {
    const ScanData& item = *scanner.Param().item;
    EnumFlags flags = StreamFlagsOf(scanner.Param().scanOption);
    // The IRP interface is left out for network drives. PrepareDrive has set that flag by now.
    flags.Set(EnumFlag::UseLfaIrpApi, g_cSCMGSystemConfig.useLfaIrpApi && !item.flags.Has(ScanItemFlag::NetworkDrive));

    const std::unique_ptr<MultithreadScan> pool = StartPool(scanner, drive);
    scanner.Param().multiThreadContext = pool.get();
    // Declared after the pool and so destroyed before it: the parameter lets go of the pointer
    // while the pool still exists.
    const ScopeExit forgetPool([&] { scanner.Param().multiThreadContext = nullptr; });
    FolderWalk walk(organizer, scanner);
    JournalScan journal(walk, scanner.Param(), path, item.file.options.Has(FileScanOption::Recurse), flags);
    WalkOutcome outcome{.enumeration = journal.TryEnableJournalScan()};
    if (pool != nullptr) {
        // Drained only after the enumeration has returned, when no more files can be added. The
        // pool's statuses are final from here on, and IsComplete needs them.
        outcome.pool = pool->Drain();
    }
    // The position is recorded only after a full run. Recorded after a stop or a failure, it would
    // cover files that had no turn.
    if (journal.UsesJournal() && IsComplete(outcome, scanner.Param())) {
        LOG_TRACE << "complete FULLSCAN successfully: enum_ret = " << outcome.enumeration
                  << " ;ret_mt_io = " << outcome.pool.read << " ;ret_mt_scan = " << outcome.pool.scan;
        journal.RecordPosition();
    }
    return outcome;
}

/// The first failure or stop, in the order in which a file meets them; without one, the status of the last file.
Status ResultOf(const WalkOutcome& outcome, Status lastFile) {
    // An enumeration that was merely told OXEL_ENUM_STOP does not decide the result by that code
    // unless it counts as a failure; the stop itself is then found in a later status or in the
    // last file's.
    for (const Status status : {outcome.enumeration, outcome.pool.read, outcome.pool.scan}) {
        if (Failed(status) || status == OXEL_MANUAL_SCAN_STOPPED) {
            return status;
        }
    }
    return Failed(outcome.pool.lastFile) ? outcome.pool.lastFile : lastFile;
}

Status Walk(PluginInterfaceOrganizer* organizer, const ManualFileScanner& scanner, const DrivePreparation& drive,
            const WString& path) {
    const ParamStartScan& param = scanner.Param();
    // Lasts until the function returns, so starting the pool, enumerating and draining all happen
    // as the walker.
    const RequesterScope asWalker(drive.walker, START_SCAN_REVERT_FAILURE);
    const WalkOutcome outcome = param.item->file.options.Has(FileScanOption::Autorun)
                                    ? WalkAutoruns(organizer, scanner)
                                    : WalkTarget(organizer, scanner, drive, path);
    return ResultOf(outcome, param.lastObjectStatus);
}

}  // namespace

Status StartFolderScan(PluginInterfaceOrganizer* organizer, FileScanCallbacks& callbacks, ParamStartScan& param,
                       WString path) {
    // "\\?\C:" becomes "\\?\C:\". Without the added backslash PrepareDrive would cut at the one in
    // the prefix and take "\\?\" for the root.
    if (path.ends_with(TEXT(':'))) {
        path += TEXT('\\');
    }
    const DrivePreparation drive = PrepareDrive(param, path);
    // The scope ends with this if statement, so the thread is itself again while the engine is set
    // up. Walk opens its own scope later.
    if (const RequesterScope asWalker(drive.walker, START_SCAN_REVERT_FAILURE); !IsValidPath(param, path)) {
        LOG_ERROR << "FileScanHandler::StartScan(): Invalid path! " << path;
        return OXEL_INVALID_PARAM;
    }
    if (!IsAcquired(param.engine)) {
        LOG_ERROR << "Kora Interface is not ready.";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    FileEngineContext context(param);
    if (const Status status = context.InitKora(); Failed(status)) {
        LOG_ERROR << "FileScanHandler InitKora Error, iRet = " << status;
        return status;
    }

    // The temporary scanner lives until the end of this statement, which covers the whole walk and
    // the pool that refers to it.
    const Status result = Walk(organizer, ManualFileScanner(param, callbacks, drive), drive, path);
    const Status closed = context.DeInitKoraAfter(result);
    // A stop outranks whatever closing the engine context returns, so the caller can tell it from
    // a failure.
    return result == OXEL_MANUAL_SCAN_STOPPED ? result : closed;
}

}  // namespace oxel
