#include "callbacks/feedback/ProcessLookup.h"

#include <windows.h>

#include <tlhelp32.h>

#include "callbacks/sysinfo/ProcessQueries.h"
#include "platform/Log.h"
#include "platform/abi/services/SystemInfo.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/hash/FileHash.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {
namespace {

std::optional<std::uint32_t> ParentFromSystemInfo(std::uint32_t processId, const PluginInterfaceClass& systemInfo) {
    if (!systemInfo.IsAcquired()) {
        LOG_WARNING << "Kitsysinfo interface is not ready";
        return std::nullopt;
    }
    const ProcessDescription process = QueryProcessImage(systemInfo, processId);
    if (Failed(process.status)) {
        LOG_WARNING << "Failed to query Parent process ID, asStatus = " << process.status;
        return std::nullopt;
    }
    return process.details.parentProcessId;
}

std::uint32_t ParentFromSnapshot(std::uint32_t processId) {
    const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        LOG_ERROR << "WINAPI Creates Snapshot fail. invalid handle is returned.";
        return 0;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Process32FirstW(snapshot.Get(), &entry); found; found = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == processId) {
            return entry.th32ParentProcessID;
        }
    }
    return 0;
}

Status QueryImageSha1(const PluginInterfaceClass& systemInfo, std::uint32_t processId,
                      std::optional<Sha1Digest>& sha1) {
    if (!systemInfo.IsAcquired()) {
        return OXEL_ERR_SIBLING_NOT_READY;
    }
    const SiProcessRequest request{processId, SiProcessField::ImageSha1};
    SiProcessDetails details;
    SiImagePathReply reply{.details = &details};
    const Status status = systemInfo.CallFunc(CMD_SI_QUERY_PROCESS_IMAGE_PATH, &request, &reply);
    if (Succeeded(status)) {
        sha1 = details.imageSha1;
    }
    return status;
}

std::optional<Sha1Digest> GetImageSha1ByLFA(CLFAIoObject& image, std::uint32_t size) {
    const DWORD start = GetTickCount();
    const auto sha1 = image.lseek(0, FILE_BEGIN) != IO_FAILED ? HashFileContent(image, size) : std::nullopt;
    if (sha1) {
        LOG_NOTICE << "KoraFeedbackHelper::GetImageSha1ByLFA. Use LFA to open " << image.FileName()
                   << " and calculate Sha-1. File size = " << size << ". Used " << GetTickCount() - start << " ms.";
    } else {
        LOG_WARNING << "Fail to get sha-1 by LFA. image = " << image.FileName()
                    << ". Ret = " << OXEL_ERR_FILE_UNREADABLE;
    }
    return sha1;
}

}  // namespace

std::uint32_t GetParentProcessId(std::uint32_t processId, const PluginInterfaceClass& systemInfo) {
    const std::optional<std::uint32_t> answer = ParentFromSystemInfo(processId, systemInfo);
    const std::uint32_t parentId = answer ? *answer : ParentFromSnapshot(processId);
    LOG_TRACE << "[ravage] parent ID = " << parentId;
    return parentId;
}

std::optional<WString> GetFeedbackProcessImagePath(std::uint32_t processId, const PluginInterfaceClass& systemInfo) {
    if (!systemInfo.IsAcquired()) {
        LOG_WARNING << "Query Kitsysinfo interface failed";
    } else if (std::optional<WString> path = QueryProcessImagePath(systemInfo, processId)) {
        LOG_TRACE << "Feedback process image path = " << *path << " via KitSysInfo";
        return path;
    }
    std::optional<WString> path = ReadProcessImagePath(processId);
    if (path) {
        LOG_TRACE << "PID (" << processId << ") -> " << *path;
    }
    return path;
}

ImageIdentity IdentifyImage(std::uint32_t processId, const std::optional<WString>& path,
                            const PluginInterfaceClass& systemInfo, const PluginInterfaceClass* lfa) {
    std::optional<CLFAIoObject> image;
    if (path) {
        image.emplace(lfa, *path, LfaMode::Read);
    }
    const std::uint32_t size = image ? image->size() : IO_FAILED;
    const bool measured = static_cast<std::int32_t>(size) >= 0;
    if (!measured) {
        LOG_WARNING << "Fail to get image size by LFA. image = " << (path ? WStringView(*path) : UNKNOWN_IMAGE_PATH)
                    << ". Ret = " << OXEL_ERR_FILE_UNREADABLE;
    }

    ImageIdentity identity{.size = measured ? size : 0};
    if (const Status status = QueryImageSha1(systemInfo, processId, identity.sha1); Failed(status) && measured) {
        LOG_WARNING << "Fail to get image sha-1 by sysinfo. image = " << *path << ". Ret = " << status;
        identity.sha1 = GetImageSha1ByLFA(*image, size);
    }
    return identity;
}

}  // namespace oxel
