#include "scanmanager/settings/SystemConfig.h"

#include <deque>

#include "platform/Log.h"
#include "platform/config/ConfigHelper.h"
#include "scanmanager/settings/keys/SystemKey.h"

namespace oxel {
namespace {

/// Queries the keys of one phase in one batch and applies each answer. A failed exchange changes nothing.
Status LoadKeys(OXEL_ConfigHelper& helper, LoadPhase phase, SystemPass& pass) {
    std::deque<std::pair<const SystemKey&, SettingAnswer>> answers;  // The helper keeps their addresses.
    for (const SystemKey& row : SystemKeys()) {
        if (row.phase == phase) {
            answers.emplace_back(row, row.onLoad.placeholder).second.Query(helper, row.key);
        }
    }
    if (const Status status = helper.Submit(); Failed(status)) {
        return status;
    }
    for (auto& [row, answer] : answers) {
        row.ApplyLoaded(pass, answer);
    }
    return OXEL_SUCCESS;
}

}  // namespace

Status LoadSystemConfig(const SettingsTargets& targets, const RescanListRestorer& restoreRescanList) {
    LOG_TRACE << "==> ScanManager::LoadSystemConfig,";
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(targets.organizer, status);
    if (Failed(status)) {
        LOG_ERROR << "ScanManager::LoadConfiguration: Fail to load system config asResult: " << status;
        return status;
    }
    SystemPass pass{.targets = targets, .restoreRescanList = restoreRescanList};
    status = LoadKeys(helper, LoadPhase::Load, pass);
    if (Failed(status)) {
        LOG_ERROR << "ScanManager::LoadConfiguration: Fail to load system config, asResult: " << status;
        return status;
    }
    LOG_TRACE << "<== ScanManager::LoadSystemConfig,";
    return OXEL_SUCCESS;
}

Status PostLoadSystemConfig(const SettingsTargets& targets) {
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(targets.organizer, status);
    SystemPass pass{.targets = targets};
    status = LoadKeys(helper, LoadPhase::PostLoad, pass);
    if (Failed(status)) {
        LOG_ERROR << "ScanManager::PostLoadSystemConfig: " << status;
    }
    return status;
}

Status SystemConfigChange(const SettingsTargets& targets, const OXEL_DataHandleWrapper& message) {
    LOG_TRACE << "==> ScanManager::SystemConfigChange,";
    const CConfigBatchCommands batch(message);
    SystemPass pass{.targets = targets};
    for (const SystemKey& row : SystemKeys()) {
        row.ApplyChange(pass, batch);
    }
    if (pass.archiveLimitsChanged) {
        targets.PostPurgeEvent();
    }
    LOG_TRACE << "<== ScanManager::SystemConfigChange,";
    return OXEL_SUCCESS;
}

}  // namespace oxel
