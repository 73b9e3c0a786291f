#include "scanmanager/settings/ScanOptionConfig.h"

#include <deque>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/module/TaskRecord.h"
#include "platform/abi/services/EventProcessor.h"
#include "scanmanager/scan/ScanHandler.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "scanmanager/settings/keys/ScanOptionKeys.h"

namespace oxel {
namespace {

constexpr std::string_view KORAX_BIT_MASK_TEXT = "[korax] koraxScan bit mask = ";
constexpr std::string_view KORAX_WHITE_PARENT_TEXT = "[korax] WhiteParentProcess enabled = ";

ScanRequestHeader RealtimeContext() {
    ScanRequestHeader header;
    SetFieldText(header.ContextId, REALTIME_TRACKING_ID);
    return header;
}

void LogLoadFailure(LogLevel level, const ScanRequestHeader& context, Status status) {
    LOG_AT(level) << "ScanManager::LoadConfiguration: Fail to load scan option. ctx: " << context.ContextId
                  << ", asResult: " << Decimal(static_cast<int32_t>(status));
}

void LogItemOutcome(size_t item, const ScanRequestHeader& context, Status status) {
    if (Succeeded(status)) {
        LOG_TRACE << "ScanManager::LoadConfiguration: scan option (" << item << "), ctx: (" << context.ContextId
                  << ") reloaded successfully";
    } else {
        LOG_TRACE << "ScanManager::LoadConfiguration: Fail to load scan option (" << item << "), ctx: ("
                  << context.ContextId << "), asResult: " << status;
    }
}

template <class T>
void HandOverLoaded(const SettingsTargets& targets, ConfigKey key, const ConfigResult<T>& result,
                    std::string_view text) {
    if (!result.Delivered()) {
        LOG_WARNING << "ScanManager::PostLoadScanOption: Failed to query " << ConfigKeyName(key);
        return;
    }
    LOG_TRACE << "ScanManager::PostLoadScanOption: " << text << result.value;
    targets.SendToFileScanHandler(CMD_FILE_SCAN_CONFIG_CHANGE, key, &result.value);
}

template <class T>
void HandOverChanged(const SettingsTargets& targets, ConfigKey key, const CConfigBatchCommands& batch,
                     std::string_view text) {
    T value{};
    if (Succeeded(batch.Get(key, value)) && targets.fileScanHandler != nullptr) {
        LOG_TRACE << text << value;
        targets.SendToFileScanHandler(CMD_FILE_SCAN_CONFIG_CHANGE, key, &value);
    }
}

void ChangeRealtimeOption(const SettingsTargets& targets, const CConfigBatchCommands& batch) {
    UpdateRealtimeScanOption([&](ScanOption& option) {
        OptionPass pass{option, OptionOccasion::RealtimeChange};
        for (const ScanOptionKey& row : ScanOptionKeys()) {
            SettingAnswer answer(row.rule.placeholder);
            answer.Read(batch, row.key);
            row.Apply(pass, answer);
        }
    });
    HandOverChanged<uint32_t>(targets, OXEL_CFG_KORAX_SCAN_BIT_MASK, batch, KORAX_BIT_MASK_TEXT);
    HandOverChanged<bool>(targets, OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, batch, KORAX_WHITE_PARENT_TEXT);
    targets.PostPurgeEvent();
}

void ReloadManualOption(const SettingsTargets& targets, const ScanRequestHeader& context) {
    const std::string_view contextId = FieldText(context.ContextId);
    ScanOption option;
    LoadConfiguration(targets.organizer, context, option, true);
    CacheScanOption(contextId, option);
    LOG_TRACE << "Scan Option for ctx:" << contextId << " reloaded";

    if (contextId.starts_with(OXEL_PRODUCT_CONTEXT_PREFIX) && g_cSCMGSystemConfig.rclkScanCacheEnabled) {
        targets.PostEvent(OXEL_EVENT_ID_RCLK_SCAN_CACHE_PURGE_ALL,
                          "[RCLKSCAN] Post purge all right-click scan cache event failed.");
    }
}

}  // namespace

void LoadConfiguration(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& context, ScanOption& option,
                       bool manual) {
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(organizer, context, ConfigMode::Context, status);
    if (Failed(status)) {
        LogLoadFailure(LogLevel::Error, context, status);
        return;
    }
    const std::span<const ScanOptionKey> rows = ScanOptionKeys();
    std::deque<SettingAnswer> answers;  // The helper keeps their addresses.
    for (const ScanOptionKey& row : rows) {
        answers.emplace_back(row.rule.placeholder).Query(helper, row.key);
    }
    status = helper.Submit();
    if (Failed(status)) {
        LogLoadFailure(LogLevel::Trace, context, status);
        return;
    }

    OptionPass pass{option, manual ? OptionOccasion::ManualLoad : OptionOccasion::RealtimeLoad};
    for (size_t item = 0; item < rows.size(); ++item) {
        rows[item].Apply(pass, answers[item]);
        if (item < NUMBERED_SCAN_OPTION_KEYS) {
            LogItemOutcome(item, context, answers[item].status);
        }
    }
}

void LoadRealtimeScanOption(PluginInterfaceOrganizer* organizer) {
    UpdateRealtimeScanOption(
        [&](ScanOption& option) { LoadConfiguration(organizer, RealtimeContext(), option, false); });
}

Status PostLoadScanOption(const SettingsTargets& targets) {
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper helper(targets.organizer, RealtimeContext(), ConfigMode::Context, status);
    ConfigResult<int32_t> bitMask;
    ConfigResult<bool> whiteParent;
    helper.Query(OXEL_CFG_KORAX_SCAN_BIT_MASK, bitMask);
    helper.Query(OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, whiteParent);
    status = helper.Submit();
    if (Succeeded(status)) {
        HandOverLoaded(targets, OXEL_CFG_KORAX_SCAN_BIT_MASK, bitMask, KORAX_BIT_MASK_TEXT);
        HandOverLoaded(targets, OXEL_CFG_KORAX_WHITE_PARENT_PROCESS_ENABLE, whiteParent, KORAX_WHITE_PARENT_TEXT);
    }
    return status;
}

Status ReloadScanOption(const SettingsTargets& targets, const OXEL_DataHandleWrapper& message) {
    const CConfigBatchCommands batch(message);
    if (FieldText(batch.Header().ContextId) == REALTIME_TRACKING_ID) {
        ChangeRealtimeOption(targets, batch);
    } else {
        ReloadManualOption(targets, batch.Header());
    }
    return OXEL_SUCCESS;
}

}  // namespace oxel
