/*
 * Serves a manual scan by taking the queued detections and running a CobraDriveScan for them on
 * each fixed drive, one after the other. The drives share one census and one list of detections,
 * but each reads its own journal. Whatever the drives return, the queue is cleared at the end.
 */
#include "handlers/census/CobraScanHandler.h"

#include <windows.h>

#include <vector>

#include "handlers/census/CobraDriveScan.h"
#include "handlers/common/ScopedTrace.h"
#include "platform/Log.h"
#include "scanmanager/ScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

std::vector<CobraQueueItem> CollectMoms() {
    std::vector<CobraQueueItem> detections = g_pScanManager->CobraMomList().TakeAll();
    if (detections.empty()) {
        LOG_TRACE << "CobraMomList is empty, KORA did not find any virus";
    }
    return detections;
}

/// The letters of the fixed drives.
std::vector<WCHAR> GetFixedDrives() {
    constexpr DWORD CAPACITY = 255;
    // Zeroed and one longer than the capacity that is passed on, so a failed call leaves an empty
    // list and the loop ends at once.
    WCHAR roots[CAPACITY + 1] = {};
    GetLogicalDriveStringsW(CAPACITY, roots);

    std::vector<WCHAR> letters;
    // The roots lie end to end, each with its own null: "C:\" has 3 characters, so a step of 4
    // reaches the next. An empty string ends the list.
    for (const WCHAR* root = roots; *root != 0; root += WStringView(root).size() + 1) {
        if (GetDriveTypeW(root) == DRIVE_FIXED) {
            letters.push_back(*root);
        }
    }
    return letters;
}

}  // namespace

Status CobraScanHandler::CallFunc(CommandId command, void* in, void* out) {
    return in != nullptr ? ScanHandler::CallFunc(command, in, out) : OXEL_INVALID_PARAM;
}

Status CobraScanHandler::StartScan(ParamStartScan& param) {
    const ScopedTrace trace("CobraScanHandler::StartScan,");
    if (param.control == nullptr) {
        LOG_ERROR << "CobraManualScan(): parameters are NULL.";
        return OXEL_INVALID_PARAM;
    }
    return param.control->IsManual() ? CobraManualScan(param) : OXEL_ERR_UNSUPPORTED_COMMAND;
}

Status CobraScanHandler::CobraManualScan(const ParamStartScan& param) const {
    const std::vector<CobraQueueItem> detections = CollectMoms();
    LOG_DETAIL << "size of time list = " << detections.size();
    // The vector lives here until DoCobra returns, and so outlasts the span that is made from it.
    return detections.empty() ? OXEL_ERR_NOT_FOUND : DoCobra(param, detections);
}

Status CobraScanHandler::DoCobra(const ParamStartScan& param, std::span<const CobraQueueItem> detections) const {
    const ScopedTrace trace("CobraScanHandler::DoCobra,");
    const std::vector<WCHAR> drives = GetFixedDrives();
    LOG_TRACE << "number of fixed drives = " << drives.size();

    SnakeCensusScan census(m_organizer, param, ScanState::Cobra, TEXT("HEU_COBRA"));
    // Refers to the census and is itself held by reference in each drive's scan, so both must stay
    // alive until the loop ends.
    const CobraDefined scan{m_organizer, census, detections, g_cSCMGSystemConfig.cobraTimeWindowSeconds};
    Status result = OXEL_SUCCESS;
    for (const WCHAR drive : drives) {
        // A new object per drive starts again at the first detection and with no files processed,
        // which it must, as file reference numbers are unique only within a volume.
        if (const Status status = CobraDriveScan(scan, drive).Run(); Failed(status)) {
            result = status;
        }
    }
    g_pScanManager->CobraMomList().Clear();  // What was queued meanwhile is dropped.
    return result;
}

}  // namespace oxel
