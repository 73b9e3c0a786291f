#include "callbacks/action/ContextSettings.h"

#include "platform/Log.h"
#include "platform/config/ConfigHelper.h"

namespace oxel {
namespace {

template <typename Value>
std::optional<Value> QueryContextSetting(const EngineCall& call, std::uint32_t key) {
    Status helperStatus{};  // A helper that could not be set up fails the query too.
    OXEL_ConfigHelper helper(call.organizer, call.Task().header, ConfigMode::Context, helperStatus);

    ConfigResult<Value> result;
    const Status queryStatus = helper.AddQuery(key, result.value, result.status);
    const Status submitStatus = helper.Submit();
    if (Succeeded(queryStatus) && Succeeded(submitStatus) && result.Delivered()) {
        return result.value;
    }
    LOG_ERROR << "Query " << key << " failed. , cfgQueryStatus: " << queryStatus
              << ", cfgSubmitStatus: " << submitStatus << ", cfgResultStatus: " << result.status;
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> QueryConfigInt32(const EngineCall& call, std::uint32_t key) {
    return QueryContextSetting<std::int32_t>(call, key);
}

std::optional<bool> QueryConfigBool(const EngineCall& call, std::uint32_t key) {
    return QueryContextSetting<bool>(call, key);
}

}  // namespace oxel
