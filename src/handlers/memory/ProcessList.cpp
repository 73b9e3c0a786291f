#include "handlers/memory/ProcessList.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "callbacks/sysinfo/ProcessQueries.h"
#include "platform/Log.h"
#include "platform/abi/services/SystemInfo.h"

namespace oxel {
namespace {

/// Far more than any system runs; a larger count is a faulty answer, not a list to make room for.
constexpr std::uint32_t MOST_PROCESSES = 0x100000;

/// Empty after a failure.
std::vector<std::uint32_t> ListProcessIds(const PluginInterfaceClass& sysInfo) try {
    SiProcessIdList probe;
    Status status = sysInfo.CallFunc(CMD_SI_QUERY_ALL_PROCID, nullptr, &probe);
    if (status != OXEL_SI_TOO_SMALL_BUFFER || probe.ulItemCount == 0 || probe.ulItemCount > MOST_PROCESSES) {
        LOG_ERROR << "RavageManualScan gets Process list from SysInfo Error; ulItemCount = " << probe.ulItemCount
                  << ",asStatus = " << status;
        return {};
    }

    std::vector<std::uint32_t> list(std::size_t{1} + probe.ulItemCount);  // The count, then the ids.
    list.front() = probe.ulItemCount;
    status = sysInfo.CallFunc(CMD_SI_QUERY_ALL_PROCID, nullptr, list.data());
    if (Failed(status)) {
        LOG_ERROR << "RavageManualScan() CMD_SI_QUERY_ALL_PROCID call error, asStatus = " << status;
        return {};
    }
    const std::uint32_t count = std::min(list.front(), probe.ulItemCount);
    list.erase(list.begin());
    list.resize(count);
    return list;
} catch (const std::bad_alloc&) {
    LOG_ERROR << "RavageManualScan() allocate param_out error ";
    return {};
}

std::optional<WString> GetProcessImagePath(const PluginInterfaceClass& sysInfo, DWORD processId) {
    std::optional<WString> path = QueryProcessImagePath(sysInfo, processId);
    const char* const source = path ? " via KitSysInfo" : " via WINAPI";
    if (!path) {
        path = ReadProcessImagePath(processId);
    }
    if (path) {
        LOG_TRACE << "ravage target process image path = " << *path << source;
    } else {
        LOG_ERROR << "failed to get process image path, iRet=" << OXEL_ERR_NO_IMAGE_PATH;
    }
    return path;
}

}  // namespace

bool ScanProcessListFromSysInfo(PluginInterfaceOrganizer* organizer, const std::function<void(RunningProcess)>& scan) {
    const PluginInterfaceClass sysInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!sysInfo.IsAcquired()) {
        LOG_ERROR << "RavageManualScan query KitSysInfo interface error";
        return false;
    }
    bool scannedAny = false;
    for (const DWORD processId : ListProcessIds(sysInfo)) {
        if (const std::optional<WString> imagePath = GetProcessImagePath(sysInfo, processId)) {
            scan({processId, imagePath->c_str()});
            scannedAny = true;
        } else {
            LOG_ERROR << "RavageManualScan() Get Image Path error, asStatus = " << OXEL_ERR_NO_IMAGE_PATH
                      << ",pid = " << processId;
        }
    }
    return scannedAny;
}

}  // namespace oxel
