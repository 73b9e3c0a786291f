#include "callbacks/process/ProcessImagePath.h"

#include <psapi.h>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/SystemInfo.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {

std::optional<WString> QueryProcessImagePath(const PluginInterfaceClass& sysInfo, DWORD processId) {
    const SiProcessRequest request{.processId = processId, .fields = SiProcessField::ImagePath};
    WCHAR path[MAX_PATH] = {};
    SiProcessDetails details;
    SiImagePathReply reply{.imagePath = path, .capacity = MAX_PATH, .details = &details};
    if (Failed(sysInfo.CallFunc(CMD_SI_QUERY_PROCESS_IMAGE_PATH, &request, &reply))) {
        return std::nullopt;
    }
    return WString(FieldText(path));
}

std::optional<WString> ReadProcessImagePath(DWORD processId) {
    const ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) {
        const DWORD error = GetLastError();
        LOG_ERROR << "OpenProcess() for pid = " << processId << " failed. error = " << error;
        return std::nullopt;
    }
    WCHAR path[MAX_PATH] = {};
    if (GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH) == 0) {
        const DWORD error = GetLastError();
        LOG_ERROR << "GetModuleFileNameEx() for pid=" << processId << " failed. error = " << error;
        return std::nullopt;
    }
    return WString(FieldText(path));
}

}  // namespace oxel
