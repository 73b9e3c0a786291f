#include "scanmanager/settings/ScanOption.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/Log.h"

namespace oxel {
namespace {

// Lock order: g_mtxScanOptionUpdate, then g_mtxScanOption. The cache's lock is taken alone.
std::mutex g_mtxScanOptionUpdate;  // Lets one update at a time work on its copy.
StripedSharedMutex g_mtxScanOption;
ScanOption g_cRealtimeScanOption;

struct ScanOptionCache {
    SharedMutex mutex;
    std::map<std::string, ScanOption, std::less<>> byContextId;
};
ScanOptionCache g_scanOptionCache;

}  // namespace

SharedView<ScanOption> ReadRealtimeScanOption() {
    return {g_cRealtimeScanOption, g_mtxScanOption.ReaderStripe()};
}

void UpdateRealtimeScanOption(const std::function<void(ScanOption&)>& change) {
    const std::scoped_lock update(g_mtxScanOptionUpdate);
    ScanOption option = g_cRealtimeScanOption;
    change(option);

    const std::scoped_lock lock(g_mtxScanOption);
    std::swap(g_cRealtimeScanOption, option);
}

Status GetScanOptionFromCtx(std::string_view contextId, ScanOption& option) {
    const std::shared_lock lock(g_scanOptionCache.mutex);
    const auto found = g_scanOptionCache.byContextId.find(contextId);
    if (found == g_scanOptionCache.byContextId.end()) {
        return OXEL_ERR_NOT_FOUND;
    }
    option = found->second;
    LOG_TRACE << "Reuse scan option from ctx: " << contextId;
    return OXEL_SUCCESS;
}

void CacheScanOption(std::string_view contextId, const ScanOption& option) {
    const std::scoped_lock lock(g_scanOptionCache.mutex);
    g_scanOptionCache.byContextId.insert_or_assign(std::string(contextId), option);
}

void ResetScanOptions() {
    UpdateRealtimeScanOption([](ScanOption& option) { option = ScanOption{}; });
    const std::scoped_lock lock(g_scanOptionCache.mutex);
    g_scanOptionCache.byContextId.clear();
}

}  // namespace oxel
