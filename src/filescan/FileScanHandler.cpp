/*
 * Routes commands and scans to the parts that carry them out. CallFunc handles two setting
 * commands itself and leaves the others to ScanHandler; StartScan brings the locator into its long
 * form and then takes the manual or the real-time road, as the scan's control says. The setting
 * commands act on the same deny lists and korax settings that real-time scans are handed.
 */
#include "filescan/FileScanHandler.h"

#include "filescan/manual/FolderScan.h"
#include "filescan/manual/ManualExclusions.h"
#include "filescan/realtime/RealtimeFileScan.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "platform/abi/services/ConfigKeys.h"
#include "scanmanager/filters/PathServices.h"
#include "scanmanager/metrics/QvMetricsScanManager.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {
namespace {

/// The form in which every path goes to the engine: behind "\\?\", a network path behind "\\?\UNC".
WString LongPathOf(WStringView locator) {
    constexpr WStringView networkPrefix = TEXT("\\\\?\\UNC");

    WString path;
    // Makes room for the longer prefix up front, so that adding it need not reallocate unless the
    // conversion lengthens the path.
    path.reserve(networkPrefix.size() + locator.size());
    path = locator;
    ConvertDevicePathToVolumePath(path);
    // Must come before the network test: a path that already has the prefix also starts with two
    // backslashes and would be given a second one.
    if (path.starts_with(LONG_PATH_PREFIX)) {
        return path;
    }
    if (path.starts_with(TEXT("\\\\"))) {
        // Replaces only the first backslash and keeps the second as separator: \\server\share
        // becomes \\?\UNC\server\share.
        path.replace(0, 1, networkPrefix);
    } else {
        path.insert(0, LONG_PATH_PREFIX);
    }
    return path;
}

}  // namespace

FileScanHandler::FileScanHandler(PluginInterfaceOrganizer* organizer)
    : ScanHandler(HandlerId::File, organizer, OXEL_INVALID_PARAM),
      m_callbacks(organizer),
      m_eventDenyList(organizer),
      m_asyncRealtime(organizer) {}

void FileScanHandler::GetVersion(ModuleVersion* version) const {
    if (version != nullptr) {
        *version = SCAN_MANAGER_VERSION;
    }
}

Status FileScanHandler::CallFunc(CommandId command, void* in, void* out) {
    if (command != CMD_FILE_SCAN_NOTIFY && command != CMD_FILE_SCAN_CONFIG_CHANGE) {
        return ScanHandler::CallFunc(command, in, out);
    }
    const auto* update = static_cast<const FileScanSettingUpdate*>(in);
    if (update == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    if (command == CMD_FILE_SCAN_NOTIFY) {
        return SwitchDenyList(*update);
    }
    return m_korax.Apply(*update);
}

// Acts on two keys; another key changes nothing. For these two a null value is refused and not
// taken as off.
Status FileScanHandler::SwitchDenyList(const FileScanSettingUpdate& update) {
    const auto* on = static_cast<const bool*>(update.value);
    Status status = OXEL_SUCCESS;
    if (update.key == OXEL_CFG_SCMGR_RT_ENABLE_ASYNC_SCAN_DENY) {
        status = on != nullptr ? m_asyncRealtime.DenyList().FunctionSwitch(*on) : OXEL_INVALID_PARAM;
    }
    // The event deny list serves only blocking scans. The refusal does not undo the switch above.
    if (g_cSCMGSystemConfig.asyncScanActionEnabled) {
        return OXEL_INVALID_PARAM;
    }
    if (update.key == OXEL_CFG_EVENT_DENY_LIST_ENABLE) {
        status = on != nullptr ? m_eventDenyList.EventDenyListFunctionSwitch(*on) : OXEL_INVALID_PARAM;
    }
    return status;
}

Status FileScanHandler::StartScan(ParamStartScan& param) {
    MetricsTimer timer;
    const ScanData& item = *param.item;
    // Checked before LongPathOf, whose string view cannot be built from a null pointer.
    if (item.locator == nullptr) {
        LOG_ERROR << "FileScanHandler::StartScan(): Received null file path";
        return OXEL_INVALID_PARAM;
    }
    const WString path = LongPathOf(item.locator);

    PathSet skyqFailedPaths;
    param.skyqFailedPaths = &skyqFailedPaths;
    // Declared after the set, so it runs before the set is destroyed, whichever return is taken,
    // and the parameter keeps no dangling pointer.
    const ScopeExit forgetPaths([&] { param.skyqFailedPaths = nullptr; });

    if (param.control->IsManual()) {
        // An excluded item counts as success without being scanned. With no scan option the test
        // is skipped and the folder scan goes ahead.
        if (param.scanOption != nullptr && IsItemExcluded(*param.scanOption, item, path, timer)) {
            return OXEL_SUCCESS;
        }
        return StartFolderScan(m_organizer, m_callbacks, param, path);
    }
    if (param.control->IsRealtime()) {
        // FileEngineContext derives its options from this control, so the flag has to be in place
        // before the scan starts.
        if (m_korax.MarksWhiteParentCheck()) {
            param.control->uiScanFlags.Set(ScanFlag::CheckWhiteParent);
        }
        return RealtimeKoraScanFile({m_organizer, m_callbacks, m_korax, m_eventDenyList, m_asyncRealtime}, param, path);
    }
    // A control that is neither manual nor real-time is accepted, and nothing is scanned.
    return OXEL_SUCCESS;
}

}  // namespace oxel
