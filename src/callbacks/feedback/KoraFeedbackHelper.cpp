#include "callbacks/feedback/KoraFeedbackHelper.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "callbacks/action/ActionManagerCalls.h"
#include "callbacks/feedback/ProcessLookup.h"
#include "callbacks/sysinfo/ProcessQueries.h"
#include "platform/Log.h"
#include "scanmanager/scan/ParamStartScan.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

// The engine's blobs are serialised messages, to which the KoraFeedbackProcInfo record adds one more field.
constexpr std::uint32_t FIELD_PROC_INFO = 10;

// The fields of that record.
constexpr std::uint32_t FIELD_IMAGE_SIZE = 1;
constexpr std::uint32_t FIELD_IMAGE_SHA1 = 2;
constexpr std::uint32_t FIELD_IMAGE_PATH = 3;
constexpr std::uint32_t FIELD_PROCESS_ID = 4;

// Enough for any but an unusually long path.
constexpr std::size_t PROC_INFO_ROOM = 320;
constexpr std::size_t PROC_INFO_FIELD_ROOM = 330;

Status CatchingShortage(auto allocate) {
    try {
        allocate();
        return OXEL_SUCCESS;
    } catch (const std::bad_alloc&) {
        return OXEL_ERR_OUT_OF_MEMORY;
    }
}

Status AppendEngineBytes(ByteBuffer& blob, const char* bytes, std::uint32_t size) {
    if (bytes == nullptr && size != 0) {
        return OXEL_INVALID_PARAM;
    }
    return CatchingShortage([&] { blob.Append(BytesAt(bytes, size)); });
}

/// In UTF-8, and without the user's name.
std::string ReportedPath(const WString& path) {
    std::string utf8;
    std::ignore = WideToUtf8String(path.c_str(), utf8);
    return ReplaceUserProfilePrefix(utf8);
}

ByteBuffer EncodeProcInfo(std::uint32_t processId, const std::string& path, const ImageIdentity& image) {
    ByteBuffer record;
    record.Reserve(PROC_INFO_ROOM);
    record.AppendField(FIELD_PROCESS_ID, processId);
    record.AppendField(FIELD_IMAGE_PATH, BytesAt(path.data(), path.size()));
    record.AppendField(FIELD_IMAGE_SIZE, image.size);
    if (image.sha1) {
        record.AppendField(FIELD_IMAGE_SHA1, *image.sha1);
    }
    return record;
}

Status ReadModule(std::uint32_t processId, const MODULEENTRY32W& module, std::uint32_t limit,
                  std::vector<std::uint8_t>& dump) {
    const std::uint32_t readSize = std::min<std::uint32_t>(module.modBaseSize, limit);
    std::vector<std::uint8_t> bytes;
    if (const Status status = CatchingShortage([&] { bytes.resize(readSize); }); Failed(status)) {
        LOG_WARNING << "Alloc memory fail.";
        return status;
    }
    LOG_TRACE << "Reading process' memory dump of " << module.szExePath
              << ". Base addr = " << reinterpret_cast<std::uintptr_t>(module.modBaseAddr)
              << ". Base size = " << module.modBaseSize << ". Max dump size = " << limit
              << ". Read size = " << readSize;

    SIZE_T bytesRead = 0;
    if (!Toolhelp32ReadProcessMemory(processId, module.modBaseAddr, bytes.data(), readSize, &bytesRead)) {
        LOG_WARNING << "ReadProcessMemory Fail.\n";
        return OXEL_ERR_READ_FAILED;
    }
    if (bytesRead < readSize) {
        LOG_WARNING << "Partial reading for " << module.szExePath << ". Target Pid = " << processId
                    << ". base size = " << module.modBaseSize << ". read size = " << readSize
                    << ". size actually be read = " << bytesRead;
        bytes.resize(bytesRead);
    }
    dump = std::move(bytes);
    return OXEL_SUCCESS;
}

Status ActionManagerNotReady() {
    LOG_WARNING << "Action manager interface not ready. Return " << OXEL_ERR_SIBLING_NOT_READY;
    return OXEL_ERR_SIBLING_NOT_READY;
}

}  // namespace

bool KoraFeedbackHelper::HasGenericFeedbackBlob() const {
    return m_request.m_StructVersion >= FEEDBACK_VERSION_GENERIC_BLOB && m_request.genericBlob != nullptr &&
           m_request.genericBlobSize != 0;
}

Status KoraFeedbackHelper::InitGpbInnerBuffer(ByteBuffer& blob, bool withProcInfo) const {
    const std::size_t capacity = std::size_t{m_request.blobSize} + (withProcInfo ? PROC_INFO_FIELD_ROOM : 0) +
                                 (HasGenericFeedbackBlob() ? m_request.genericBlobSize : 0);
    const Status status = CatchingShortage([&] { blob.Reserve(capacity); });
    if (Failed(status)) {
        LOG_WARNING << "Alloc memory fail. alloc size = " << capacity;
    }
    return status;
}

Status KoraFeedbackHelper::AppendKoraFbBlob(ByteBuffer& blob) const {
    return AppendEngineBytes(blob, m_request.m_pszFeedbackBlob, m_request.blobSize);
}

Status KoraFeedbackHelper::AppendGenericFeedbackBlob(ByteBuffer& blob) const {
    return AppendEngineBytes(blob, m_request.genericBlob, m_request.genericBlobSize);
}

Status KoraFeedbackHelper::AppendProcInfo(ByteBuffer& blob, std::uint32_t processId) const {
    const Status status = CatchingShortage([&] {
        const std::optional<WString> path =
            processId != SYSTEM_PROCESS_ID ? GetFeedbackProcessImagePath(processId, m_systemInfo) : std::nullopt;
        const ImageIdentity image = IdentifyImage(processId, path, m_systemInfo, m_param.lfa);
        const std::string reportedPath = ReportedPath(path.value_or(WString(UNKNOWN_IMAGE_PATH)));

        ByteBuffer field;  // Half a field would spoil the whole blob.
        field.AppendField(FIELD_PROC_INFO, EncodeProcInfo(processId, reportedPath, image).Bytes());
        blob.Append(field.Bytes());
    });
    if (Failed(status)) {
        LOG_ERROR << "failed to allocate memory of ProcInfo buffer";
    }
    return status;
}

Status KoraFeedbackHelper::GetProcMemDump(std::uint32_t processId, std::uint32_t limit,
                                          std::vector<std::uint8_t>& dump) const {
    dump.clear();
    // To the snapshot, the id 0 would mean our own process.
    if (limit == 0 || processId == 0) {
        return OXEL_INVALID_PARAM;
    }
    const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot) {
        const DWORD error = GetLastError();
        LOG_WARNING << "CreateToolhelp32Snapshot Fail. GetLastError: " << error;
        return OXEL_ERR_READ_FAILED;
    }
    MODULEENTRY32W mainModule{};
    mainModule.dwSize = sizeof mainModule;
    if (!Module32FirstW(snapshot.Get(), &mainModule)) {
        LOG_WARNING << "Module32First Fail.\n";
        return OXEL_ERR_READ_FAILED;
    }
    return ReadModule(processId, mainModule, limit, dump);
}

Status KoraFeedbackHelper::GetFeedbackLimit(std::uint32_t& limit) const {
    if (m_limitOverride) {
        limit = *m_limitOverride;
        LOG_TRACE << "For QA testing. Overwrite feedback limit by " << limit;
        return OXEL_SUCCESS;
    }
    if (m_param.actionManager == nullptr) {
        LOG_WARNING << "Fail to get action manager. Return " << OXEL_ERR_INTERFACE_MISSING;
        return OXEL_ERR_INTERFACE_MISSING;
    }
    if (!m_param.actionManager->IsAcquired()) {
        return ActionManagerNotReady();
    }
    const Status status = m_param.actionManager->CallFunc(NOTIFY_ID_GET_FEEDBACK_LIMIT, m_param.control->task, &limit);
    LOG_TRACE << "<== KoraFeedbackHelper::GetFeedbackLimit, Feedback limit = " << limit
              << ". CallFunc Result = " << status;
    return status;
}

Status KoraFeedbackHelper::SendKoraFeedback(ByteView blob, FeedbackSchema schema, FeedbackType type,
                                            ByteView dump) const {
    LOG_TRACE << "==> KoraFeedbackHelper::SendKoraFeedback, Feedback schema:" << schema << ". Feedback type = " << type
              << ". Feedback blob size = " << blob.size();
    if (!IsAcquired(m_param.actionManager)) {
        return ActionManagerNotReady();
    }
    Status status = OXEL_INVALID_PARAM;
    switch (type) {
        case FeedbackType::BlobOnly:
            LOG_TRACE << "No file feedback.";
            status = SendBlob(blob, schema, nullptr);
            break;
        case FeedbackType::WithFile:
            LOG_TRACE << "Feedback file = " << m_request.filePath;
            status = SendBlob(blob, schema, m_request.filePath);
            break;
        case FeedbackType::WithFileAndDump:
            LOG_TRACE << "Feedback file = " << m_request.filePath;
            LOG_TRACE << "Feedback memory dump size = " << dump.size();
            status = SendWithDump(blob, schema, dump);
            break;
    }
    LOG_TRACE << "<== KoraFeedbackHelper::SendKoraFeedback, Result = " << status;
    return status;
}

Status KoraFeedbackHelper::SendBlob(ByteView blob, FeedbackSchema schema, const WCHAR* filePath) const {
    const KoraFeedbackRequest request{.request = m_param.control->task,
                                      .schema = ToUnderlying(schema),
                                      .blob = blob.data(),
                                      .blobSize = blob.size(),
                                      .blobName = m_request.blobName,
                                      .filePath = filePath};
    if (g_cSCMGSystemConfig.asyncFeedbackEnabled) {
        const AsyncNotifyRequest later{.command = NOTIFY_ID_DO_FEEDBACK, .in = &request};
        const Status status = m_param.actionManager->CallFunc(NOTIFY_ID_DO_ASYNC_NOTIFY, &later);
        if (Succeeded(status)) {
            return status;
        }
    }
    return m_param.actionManager->CallFunc(NOTIFY_ID_DO_FEEDBACK, &request);
}

Status KoraFeedbackHelper::SendWithDump(ByteView blob, FeedbackSchema schema, ByteView dump) const {
    const WCHAR* path = m_request.filePath;
    const KoraMemDumpFeedbackRequest request{
        .request = m_param.control->task,
        .schema = ToUnderlying(schema),
        .blob = blob.data(),
        .blobSize = blob.size(),
        .blobName = m_request.blobName,
        .filePath = path,
        .filePathSize = path != nullptr ? (WStringView(path).size() + 1) * sizeof(WCHAR) : 0,
        .dump = dump.data(),
        .dumpSize = dump.size()};
    return m_param.actionManager->CallFunc(NOTIFY_ID_DO_FEEDBACK_MEMORY_DUMP, &request);
}

}  // namespace oxel
