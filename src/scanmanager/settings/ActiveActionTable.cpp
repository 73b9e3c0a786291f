#include "scanmanager/settings/ActiveActionTable.h"

#include <string_view>
#include <utility>

#include "platform/Log.h"
#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/engines/KoraEngine.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// The engine's own numbers for the actions in its table.
enum class EngineAction : int16_t {
    Deny = 0,
    Rename = 1,
    Move = 2,
    Clean = 3,
    Delete = 4,
    DenyAccess = 9,
    Pass = 25,
};

ActionCode EngineActionToSettingAction(EngineAction action) {
    switch (action) {
        case EngineAction::Deny:
        case EngineAction::DenyAccess:
            return ActionCode::DenyAccess;
        case EngineAction::Rename:
        case EngineAction::Move:
            return ActionCode::Quarantine;
        case EngineAction::Clean:
            return ActionCode::Clean;
        case EngineAction::Delete:
            return ActionCode::Delete;
        case EngineAction::Pass:
            return ActionCode::Pass;
    }
    return ActionCode::Unset;
}

/// The initial must be a capital; the case of the rest does not matter.
ActionCategory CategoryNamed(std::string_view name) {
    static constexpr std::pair<WStringView, ActionCategory> CATEGORIES[] = {
        {TEXT("Virus"), ActionCategory::Virus},     {TEXT("Spyware"), ActionCategory::Spyware},
        {TEXT("Trojan"), ActionCategory::Trojan},   {TEXT("Packer"), ActionCategory::Packer},
        {TEXT("Generic"), ActionCategory::Generic}, {TEXT("Other"), ActionCategory::Other},
    };
    const WString wideName(name.begin(), name.end());
    for (const auto& [known, category] : CATEGORIES) {
        if (wideName.starts_with(known.front()) && EqualsNoCase(wideName, known)) {
            return category;
        }
    }
    return ActionCategory::Unknown;
}

/// The first of the row's two actions that the settings know.
ActionCode ActionOfRow(const OXEL_DataHandleWrapper& row) {
    for (const MessageId id : {MSG_ID_ACTIVE_ACTION_FIRST, MSG_ID_ACTIVE_ACTION_SECOND}) {
        const EngineAction code{row.BlobOr<int16_t>(id)};
        if (const ActionCode action = EngineActionToSettingAction(code); action != ActionCode::Unset) {
            return action;
        }
    }
    return ActionCode::DenyAccess;
}

/// The last row of the category wins.
void LookUpAction(const PluginInterfaceClass& engine, KoraContext context, ActionCategory category,
                  ActionCode& action) {
    KoraActiveActionTableReply reply;
    const Status status = engine.CallFunc(CMD_KORA_ENG_GET_ACTIVE_ACTION_TABLE, &context, &reply);
    auto table = OXEL_DataHandleWrapper::Adopt(reply.table);
    if (Failed(status) || Failed(reply.status)) {
        LOG_ERROR << "Failed: call CMD_KORA_ENG_GET_ACTIVE_ACTION_TABLE failed";
        return;
    }
    OXEL_DataHandleWrapper row;
    for (int32_t left = table.Int32Or(MSG_ID_ACTIVE_ACTION_ROW_COUNT);
         left > 0 && Succeeded(table.ReadNextData(MSG_ID_ACTIVE_ACTION_ROW, row)); --left) {
        if (CategoryNamed(row.StringOrEmpty(MSG_ID_ACTIVE_ACTION_CATEGORY)) == category) {
            action = ActionOfRow(row);
        }
    }
}

}  // namespace

Status LoadActiveActionTable(const ParamStartScan& param, ActionCategory category, ActionCode& action) {
    action = ActionCode::Delete;
    if (param.engine == nullptr) {
        LOG_ERROR << "Failed: KORA interface is not ready";
        return OXEL_ERR_FAIL;
    }
    const PluginInterfaceClass& engine = *param.engine;
    const KoraContextOptions options{
        .hasRequestOptions = 1, .request = &param.Task(), .isCloudRescan = param.Task().IsRescan()};
    KoraContextReply opened;
    if (Failed(engine.CallFunc(CMD_KORA_ENG_INITIALIZE_CONTEXT, &options, &opened)) || Failed(opened.status)) {
        LOG_ERROR << "Failed: initialize KORA context";
    } else {
        LookUpAction(engine, opened.context, category, action);
    }
    Status closed{};
    return engine.CallFunc(CMD_KORA_ENG_DEINITIALIZE_CONTEXT, &opened.context, &closed);
}

}  // namespace oxel
