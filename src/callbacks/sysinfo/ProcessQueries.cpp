/*
 * Each sibling query sets up a request and a reply over local storage, makes one call, and returns
 * values that the caller owns, with the status passed on as it came. Text is returned even after a
 * failure, so callers must look at the status first; QueryProcessImagePath does that for them.
 * ReadProcessImagePath needs no sibling and opens the process itself.
 */
#include "callbacks/sysinfo/ProcessQueries.h"

#include <psapi.h>

#include <utility>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {

ProcessDescription QueryProcessImage(const PluginInterfaceClass& systemInfo, DWORD processId) {
    const SiProcessRequest request{.processId = processId, .fields = SiProcessField::ImagePath};
    WCHAR path[MAX_PATH] = {};
    SiProcessDetails details;
    // The reply only points to path and details, so both must outlive the call. The zeroed path
    // reads as empty if nothing is written to it.
    SiImagePathReply reply{.imagePath = path, .capacity = MAX_PATH, .details = &details};
    const Status status = systemInfo.CallFunc(CMD_SI_QUERY_PROCESS_IMAGE_PATH, &request, &reply);
    return {.status = status, .imagePath = WString(FieldText(path)), .details = details};
}

std::optional<WString> QueryProcessImagePath(const PluginInterfaceClass& systemInfo, DWORD processId) {
    ProcessDescription process = QueryProcessImage(systemInfo, processId);
    // A failure becomes nullopt, so leftover text cannot be mistaken for a path.
    return Succeeded(process.status) ? std::optional(std::move(process.imagePath)) : std::nullopt;
}

ProcessDescription QueryProcessInfo(const PluginInterfaceClass& systemInfo, DWORD processId,
                                    Flags<SiProcessField> fields) {
    const SiProcessRequest request{.processId = processId, .fields = fields};
    WCHAR path[MAX_PATH] = {};
    SiProcessDetails details;
    SiProcessInfoReply reply{.imagePath = path, .capacity = MAX_PATH, .details = &details};
    const Status status = systemInfo.CallFunc(CMD_SI_QUERY_PROCESS_INFO, &request, &reply);
    // The command line is read while the reply still lives; the WString built from it is what
    // leaves the function.
    return {status, WString(FieldText(path)), WString(FieldText(reply.commandLine)), details};
}

ProcessChain QueryProcessChain(const PluginInterfaceClass& systemInfo, DWORD processId) {
    const SiProcessChainRequest request{.processId = processId};
    SiProcessChainReply reply;
    const Status status = systemInfo.CallFunc(CMD_SI_QUERY_PROCINFO_CHAIN, &request, reply.AsOut());
    // Runs after a failure too, which is what keeps the pointer from ever being null.
    return {status, std::make_unique<std::vector<ProcessChainRecord>>(std::move(reply.chain))};
}

std::optional<WString> ReadProcessImagePath(DWORD processId) {
    // GetModuleFileNameExW needs both of these rights on the handle.
    const ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) {
        const DWORD error = GetLastError();
        LOG_ERROR << "OpenProcess() for pid = " << processId << " failed. error = " << error;
        return std::nullopt;
    }
    WCHAR path[MAX_PATH] = {};
    // A null module asks for the executable of the process itself. A length of zero means failure.
    if (GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH) == 0) {
        const DWORD error = GetLastError();
        LOG_ERROR << "GetModuleFileNameEx() for pid=" << processId << " failed. error = " << error;
        return std::nullopt;
    }
    return WString(FieldText(path));
}

}  // namespace oxel
