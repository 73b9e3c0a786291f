#include "callbacks/feedback/SendFeedback.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace oxel {
namespace {

/// Passes on whether the call succeeded.
bool LogFbHelperResult(Status status, std::string_view call) {
    if (Failed(status)) {
        LOG_WARNING << call << " fail. Ret = " << status;
    }
    return Succeeded(status);
}

/// Nothing when not even the engine's own blob could be taken in.
std::optional<ByteBuffer> FbBlobBuilder(const IKoraFeedbackHelperInterface& fbHelper, std::uint32_t processId) {
    ByteBuffer blob;
    if (const Status status = fbHelper.InitGpbInnerBuffer(blob, processId != 0); Failed(status)) {
        LOG_ERROR << "InitGpbInnerBuffer fail. asRet = " << status;
        return std::nullopt;
    }
    if (const Status status = fbHelper.AppendKoraFbBlob(blob); Failed(status)) {
        LOG_ERROR << "AppendKoraFbBlob fail. asRet = " << status;
        return std::nullopt;
    }
    if (fbHelper.HasGenericFeedbackBlob()) {
        LogFbHelperResult(fbHelper.AppendGenericFeedbackBlob(blob), "m_rFbHelper.AppendGenericFeedbackBlob");
    }
    if (processId != 0) {
        LogFbHelperResult(fbHelper.AppendProcInfo(blob, processId), "m_rFbHelper.AppendProcInfo");
    }
    return blob;
}

std::optional<std::uint32_t> FeedbackLimit(const IKoraFeedbackHelperInterface& fbHelper) {
    std::uint32_t limit = 0;
    return LogFbHelperResult(fbHelper.GetFeedbackLimit(limit), "fbHelper.GetFeedbackLimit") ? std::optional(limit)
                                                                                            : std::nullopt;
}

bool MaySendFile(const IKoraFeedbackHelperInterface& fbHelper) {
    const KoraFeedbackControlBlock& request = fbHelper.GetFbcb();
    if (request.filePath == nullptr) {
        return false;
    }
    const std::optional<std::uint32_t> limit = FeedbackLimit(fbHelper);
    return limit && request.fileSize <= *limit;
}

void Send(const IKoraFeedbackHelperInterface& fbHelper, ByteView blob, FeedbackSchema schema, FeedbackType type,
          ByteView dump = {}) {
    LogFbHelperResult(fbHelper.SendKoraFeedback(blob, schema, type, dump), "fbHelper.SendKoraFeedback");
}

void SendEngineBlob(const IKoraFeedbackHelperInterface& fbHelper, FeedbackSchema schema) {
    const KoraFeedbackControlBlock& request = fbHelper.GetFbcb();
    Send(fbHelper, BytesAt(request.m_pszFeedbackBlob, request.blobSize), schema, FeedbackType::BlobOnly);
}

void SendFeedbackWithMemDump(const IKoraFeedbackHelperInterface& fbHelper, std::uint32_t processId,
                             std::uint32_t parentProcessId) {
    const std::optional<ByteBuffer> blob = FbBlobBuilder(fbHelper, parentProcessId);
    if (!blob) {
        LOG_WARNING << "Generate feedback blob by OXEL fail. Use feedback blob from KORA for feedback";
        SendEngineBlob(fbHelper, FeedbackSchema::Memory);
        return;
    }
    const std::uint32_t limit = FeedbackLimit(fbHelper).value_or(0);
    std::vector<std::uint8_t> dump;
    const bool dumped = LogFbHelperResult(fbHelper.GetProcMemDump(processId, limit, dump), "fbHelper.GetProcMemDump");
    const FeedbackType type = dumped ? FeedbackType::WithFileAndDump : FeedbackType::WithFile;
    Send(fbHelper, blob->Bytes(), FeedbackSchema::Memory, type, dump);
}

}  // namespace

void SendPlainFeedback(const IKoraFeedbackHelperInterface& fbHelper, FeedbackSchema schema, std::uint32_t processId) {
    const std::optional<ByteBuffer> blob = FbBlobBuilder(fbHelper, processId);
    if (!blob) {
        LOG_WARNING << "Generate feedback blob by OXEL fail. Use KORA's feedback blob for feedback";
        SendEngineBlob(fbHelper, schema);
        return;
    }
    Send(fbHelper, blob->Bytes(), schema, MaySendFile(fbHelper) ? FeedbackType::WithFile : FeedbackType::BlobOnly);
}

void SendMemoryScanFeedback(const IKoraFeedbackHelperInterface& fbHelper, std::uint32_t processId,
                            std::uint32_t parentProcessId) {
    const KoraFeedbackControlBlock& request = fbHelper.GetFbcb();
    const bool wantsDump = request.m_StructVersion >= FEEDBACK_VERSION_GENERIC_BLOB && request.wantsProcessMemory != 0;
    if (wantsDump && MaySendFile(fbHelper)) {
        SendFeedbackWithMemDump(fbHelper, processId, parentProcessId);
    } else {
        SendPlainFeedback(fbHelper, FeedbackSchema::Memory, parentProcessId);
    }
}

}  // namespace oxel
