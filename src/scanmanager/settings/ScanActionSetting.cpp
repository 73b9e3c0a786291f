#include "scanmanager/settings/ScanActionSetting.h"

#include <tuple>

#include "platform/Log.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/config/ConfigHelper.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "scanmanager/settings/ActiveActionTable.h"

namespace oxel {
namespace {

bool NeedsAction(ActionCode action) {
    return action != ActionCode::Pass && action != ActionCode::DenyAccess;
}

template <class T>
void Query(OXEL_ConfigHelper& helper, ConfigKey key, ConfigResult<T>& result) {
    if (Failed(helper.AddQuery(key, result.value, result.status))) {
        LOG_ERROR << "Query " << ConfigKeyName(key) << " failed !!";
    }
}

}  // namespace

Status GetScanActionSetting(PluginInterfaceOrganizer* organizer, const ParamStartScan& param,
                            ScanActionSetting& setting) {
    if (param.item == nullptr) {
        LOG_ERROR << "rParamStartScan.pScanData is NULL!";
        return OXEL_INVALID_PARAM;
    }
    const bool spyware = param.item->type == ScanType::Spyware;
    if (!spyware && param.item->type != ScanType::Trojan) {
        LOG_ERROR << "Scan type " << param.item->type << " not support!";
        return OXEL_INVALID_PARAM;
    }
    setting.backupFlag = true;
    setting.actionNeeded = true;

    ConfigResult<bool> backup{true};
    ConfigResult<int32_t> action{ToUnderlying(setting.action)};
    ConfigResult<int32_t> cookieAction{ToUnderlying(setting.cookieAction)};
    ConfigResult<bool> activeAction{false};
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(organizer, param.Task().header, ConfigMode::Context, status);
    Query(helper, OXEL_CFG_BACKUP_FLAG, backup);
    Query(helper, spyware ? OXEL_CFG_SPYWARE_ACTION : OXEL_CFG_TROJAN_ACTION, action);
    if (spyware) {
        Query(helper, OXEL_CFG_COOKIE_ACTION, cookieAction);
    }
    Query(helper, OXEL_CFG_ACTIVE_ACTION_FLAG, activeAction);
    status = helper.Submit();
    if (Failed(status)) {
        LOG_ERROR << "Failed: initialize OXEL_ConfigHelper";
        return status;
    }

    setting.action = ActionCode{action.value};
    setting.cookieAction = ActionCode{cookieAction.value};
    if (activeAction.value) {
        const ActionCategory category = spyware ? ActionCategory::Spyware : ActionCategory::Trojan;
        std::ignore = LoadActiveActionTable(param, category, setting.action);
        if (spyware) {
            std::ignore = LoadActiveActionTable(param, ActionCategory::Cookie, setting.cookieAction);
        }
    }
    setting.actionNeeded = NeedsAction(setting.action);
    setting.backupFlag = setting.actionNeeded && (backup.value || setting.action == ActionCode::Quarantine);
    setting.cookieActionNeeded = spyware && NeedsAction(setting.cookieAction);
    return status;
}

}  // namespace oxel
