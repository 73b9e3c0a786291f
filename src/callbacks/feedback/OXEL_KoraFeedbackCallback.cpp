#include "callbacks/feedback/OXEL_KoraFeedbackCallback.h"

#include <optional>
#include <string_view>

#include "callbacks/CallbackGuard.h"
#include "callbacks/KoraCallbackData.h"
#include "callbacks/feedback/ProcessLookup.h"
#include "callbacks/feedback/SendFeedback.h"
#include "platform/Log.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/config/ConfigHelper.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Settings for the maker's own testing.
struct InternalFeedbackSettings {
    bool logsDuration = false;
    std::optional<std::uint32_t> limitOverride{};
};

namespace {

constexpr std::uint32_t NO_LIMIT_OVERRIDE = 0xFFFFFFFF;

template <typename T>
void LogSetting(std::string_view key, const ConfigResult<T>& setting) {
    if (setting.Delivered()) {
        LOG_TRACE << "Configuration for QA testing: " << key << " = " << setting.value;
    } else {
        LOG_WARNING << "Query " << key << " fail.";
    }
}

InternalFeedbackSettings LoadInternalSettings(PluginInterfaceOrganizer* organizer) {
    Status status{};
    OXEL_ConfigHelper helper(organizer, status);
    if (Failed(status)) {
        LOG_WARNING << "OXEL_ConfigHelper contructor fail. return " << status;
        return {};
    }
    ConfigResult<bool> logsDuration{false};
    ConfigResult<std::uint32_t> limit{NO_LIMIT_OVERRIDE};
    helper.Query(OXEL_CFG_SCMGR_INTERNAL_ENABLE_KORA_FB_EVT_LOG, logsDuration);
    helper.Query(OXEL_CFG_SCMGR_INTERNAL_OVERWRITE_FB_LIMIT, limit);
    if (status = helper.Submit(); Failed(status)) {
        LOG_WARNING << "CfgHelper.Submit() fail. return " << status;
    }
    LogSetting("OXEL_CFG_SCMGR_INTERNAL_ENABLE_KORA_FB_EVT_LOG", logsDuration);
    LogSetting("OXEL_CFG_SCMGR_INTERNAL_OVERWRITE_FB_LIMIT", limit);
    return {logsDuration.value, limit.value != NO_LIMIT_OVERRIDE ? std::optional(limit.value) : std::nullopt};
}

const InternalFeedbackSettings& SettingsOfThisProcess(PluginInterfaceOrganizer* organizer) {
    static const InternalFeedbackSettings settings = LoadInternalSettings(organizer);
    return settings;
}

void DumpFeedbackRequest(const KoraFeedbackControlBlock& request) {
    LOG_TRACE << "Kora feedback blob size = " << request.blobSize;
    if (request.filePath != nullptr) {
        LOG_TRACE << "Kora request file feedback. Feedback file = " << request.filePath
                  << ". Kora indicate feedback file size = " << request.fileSize;
    }
    LOG_TRACE << "pkoFbcb->m_StructVersion = " << request.m_StructVersion;
    if (request.m_StructVersion >= FEEDBACK_VERSION_GENERIC_BLOB && request.genericBlob != nullptr) {
        LOG_TRACE << "Kora request Generic feedback. Generic feedback blob size = " << request.genericBlobSize;
    }
    if (request.m_StructVersion > FEEDBACK_VERSION_GENERIC_BLOB) {
        LOG_TRACE << "Kora indicate feedback process memory = " << (request.wantsProcessMemory != 0 ? "true" : "false");
    }
}

/// False for a kind of request that sends no feedback.
bool SendFeedback(const KoraFeedbackHelper& fbHelper, const ParamStartScan& param,
                  const PluginInterfaceClass& systemInfo) {
    switch (param.control->kind) {
        case RequestKind::Manual:
            SendPlainFeedback(fbHelper, FeedbackSchema::Manual, 0);
            return true;
        case RequestKind::Realtime: {
            const RawEvent* access = param.Task().event.pOxel_Raw_Event;  // The scan of a buffer has none.
            SendPlainFeedback(fbHelper, FeedbackSchema::Realtime, access != nullptr ? access->processId : 0);
            return true;
        }
        case RequestKind::RealtimeMemory: {
            const std::uint32_t processId = param.item->process.processId;
            SendMemoryScanFeedback(fbHelper, processId, GetParentProcessId(processId, systemInfo));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

OXEL_KoraFeedbackCallback::OXEL_KoraFeedbackCallback(PluginInterfaceOrganizer* organizer)
    : m_organizer(organizer), m_settings(SettingsOfThisProcess(organizer)) {}

bool OXEL_KoraFeedbackCallback::operator()(const KoraCallbackData& data,
                                           const KoraFeedbackControlBlock& request) const {
    const DWORD start = GetTickCount();
    LOG_TRACE << "==> OXEL_KoraFeedbackCallback::operator ()";
    if (request.m_pszFeedbackBlob == nullptr) {
        LOG_WARNING << "pkoFbcb->m_pszFeedbackBlob == NULL. Fail to feedback";
        return false;
    }
    if (data.m_pParamStartScan == nullptr) {
        LOG_WARNING << "pCallbackData->m_pParamStartScan is NULL. Fail to feedback";
        return false;
    }
    DumpFeedbackRequest(request);

    const ParamStartScan& param = *data.m_pParamStartScan;
    const PluginInterfaceClass systemInfo(m_organizer, ID_INTERFACE_KIT_SYSINFO);
    const KoraFeedbackHelper fbHelper(systemInfo, param, request, m_settings.limitOverride);
    if (!SendFeedback(fbHelper, param, systemInfo)) {
        return false;
    }

    const DWORD duration = GetTickCount() - start;
    if (m_settings.logsDuration) {
        LOG_NOTICE << "Used " << duration << " ms to do kora feedback";
    }
    LOG_DETAIL << "Used " << duration << " ms to do kora feedback";
    return true;
}

std::uint32_t EngineFeedbackCallBack(KoraContext /*context*/, KoraFileControlBlock* object,
                                     KoraFeedbackControlBlock* request) {
    const KoraCallbackData* data = object != nullptr ? object->callbackData : nullptr;
    if (data == nullptr || data->feedbackCallback == nullptr || request == nullptr) {
        return 0;
    }
    return GuardCallback("EngineFeedbackCallBack", false, [&] { return (*data->feedbackCallback)(*data, *request); });
}

}  // namespace oxel
