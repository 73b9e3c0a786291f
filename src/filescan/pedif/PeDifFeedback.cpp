/*
 * Gathers facts about the compared files and the writing process, and sends them to the back end
 * through the action manager. The Describe methods, KeepFiles and AddItem fill the members in the
 * course of a scan; Send then puts them into one protobuf message and makes a call for each item.
 * A fact that could not be learned leaves its field unset and does not hold up the rest. The
 * temporary copy of the base file lives as long as the object, so Send has to run before that
 * ends.
 */
#include "filescan/pedif/PeDifFeedback.h"

#include <new>
#include <span>
#include <tuple>

#include "callbacks/action/ActionManagerCalls.h"
#include "platform/Log.h"
#include "platform/abi/engines/PeDif.h"
#include "proto/pe_dif.pb.h"
#include "scanmanager/ScanManager.h"
#include "utility/kitCommon/Text.h"
#include "utility/kitCommon/hash/FileHash.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {
namespace {

constexpr std::int32_t REQUEST_VALUE_WITHOUT_REQUEST = 17;

// Gives size and hash together or nothing at all, so feedback never carries one without the other.
std::optional<DescribedFile::Content> HashWholeFile(const ParamStartScan& param, const WCHAR* path) {
    if (!IsAcquired(param.lfa)) {
        return std::nullopt;
    }
    CLFAIoObject file(param.lfa, path, LfaMode::LockOnCertainErrors);
    DescribedFile::Content content{.size = static_cast<std::int32_t>(file.size()), .sha1 = {}};
    // Besides a failed query, this turns away files too large for the signed field: 3,000,000,000
    // bytes become -1,294,967,296 in the cast above.
    if (content.size < 0) {
        LOG_ERROR << "Failed to get file size.";
        return std::nullopt;
    }
    // Rewound so that the `content.size` bytes hashed next are counted from the start of the file.
    if (file.lseek(0, FILE_BEGIN) == IO_FAILED) {
        LOG_ERROR << "Failed to seek to begin of file.";
        return std::nullopt;
    }
    const std::optional<Sha1Digest> sha1 = HashFileContent(file, content.size);
    if (!sha1) {
        LOG_ERROR << "Failed to read file.";
        return std::nullopt;
    }
    DigestToHex(sha1->data(), content.sha1);
    return content;
}

// Path and content are learned independently. A file that cannot be read is still reported by its
// path, and one whose path does not convert to UTF-8 still by its size and hash.
DescribedFile Describe(const ParamStartScan& param, const WCHAR* path) {
    DescribedFile file{.path = {}, .content = HashWholeFile(param, path)};
    if (std::string utf8; Succeeded(WideToUtf8String(path, utf8))) {
        file.path = std::move(utf8);
    }
    return file;
}

void SetDetection(pe_dif::product_feedback& product, const KoraScanParameter& detection) {
    const TaskRecord* request = detection.resource.request;
    product.set_request_value(request != nullptr ? static_cast<std::int32_t>(request->command)
                                                 : REQUEST_VALUE_WITHOUT_REQUEST);
    product.set_process_id(static_cast<std::int32_t>(detection.nSubjectProcessId));

    const ActionResult& result = detection.result;
    // A suggestion of LogOnly says nothing about what was done, so `nAction` is sent instead. With
    // LogOnly suggested and Clean in `nAction`, Clean is sent; with Clean suggested, Clean is sent
    // whatever `nAction` holds.
    const bool isDone = result.nSuggestedAction == ActionCode::LogOnly;
    product.set_action(ToUnderlying(isDone ? result.nAction : result.nSuggestedAction));
    product.set_action_result(static_cast<std::int32_t>(result.nActionResult));
}

// The base file goes without a path, as DescribeFiles keeps only its content.
void SetFiles(pe_dif::product_feedback& product, const DescribedFile& processImage, const DescribedFile& base,
              const DescribedFile& modified) {
    if (processImage.path) {
        product.set_process_image_path(*processImage.path);
    }
    if (processImage.content) {
        product.set_process_image_size(processImage.content->size);
        product.set_process_image_sha1(processImage.content->sha1);
    }
    if (modified.path) {
        product.set_modified_file_path(*modified.path);
    }
    if (base.content) {
        product.set_base_file_size(base.content->size);
        product.set_base_file_sha1(base.content->sha1);
    }
    if (modified.content) {
        product.set_modified_file_size(modified.content->size);
        product.set_modified_file_sha1(modified.content->sha1);
    }
}

Status SendPeDifFeedback(const PluginInterfaceClass* actionManager, const pe_dif::feedback_blob& blob,
                         std::span<const WCHAR* const> files) {
    if (!IsAcquired(actionManager)) {
        return OXEL_ERR_INTERFACE_MISSING;
    }
    std::string bytes;
    // Running out of memory becomes a status here, so that Send can go on with the next item.
    try {
        if (!blob.SerializeToString(&bytes)) {
            LOG_ERROR << "SendFeedback: SerializeToArray failed.";
            return OXEL_INVALID_PARAM;
        }
    } catch (const std::bad_alloc&) {
        LOG_ERROR << "SendFeedback: new failed.";
        return OXEL_ERR_OUT_OF_MEMORY;
    }
    LOG_TRACE << "Feedback blob size is " << bytes.size();
    if (!files.empty()) {
        LOG_TRACE << "Feedback file name is " << files.front();
    }
    if (files.size() > 1) {
        LOG_TRACE << "Original file name is " << files.back();
    }

    // The request only points at the blob and the paths, which stay in place until CallFunc
    // returns. An emptied vector may still have a non-null data(), so having no files is stated as
    // a null pointer with a count of 0.
    const PeDifFeedbackRequest request{.blob = bytes.data(),
                                       .blobSize = bytes.size(),
                                       .fileCount = static_cast<std::uint32_t>(files.size()),
                                       .filePaths = files.empty() ? nullptr : files.data()};
    const Status status = actionManager->CallFunc(NOTIFY_ID_DO_FEEDBACK_MULTI_FILE, &request);
    if (Failed(status)) {
        LOG_ERROR << "NOTIFY_ID_DO_FEEDBACK_MULTI_FILE failed, error = " << status;
    }
    return status;
}

}  // namespace

void PeDifFeedback::DescribeFiles(const WCHAR* basePath, const WCHAR* modifiedPath) {
    m_base.content = HashWholeFile(m_param, basePath);
    m_modified = Describe(m_param, modifiedPath);
}

// The modified file is kept as a path, not as a copy, so what goes out is what lies there when
// Send runs. Call DescribeFiles first, or the sizes logged here belong to an earlier version.
void PeDifFeedback::KeepFiles(const WCHAR* basePath, const WCHAR* modifiedPath) {
    LOG_TRACE << "Feedback file size = " << m_modified.SizeOrZero();
    m_feedbackFile = modifiedPath;
    // Must come before the new copy: CopyOriginalFile overwrites the name, and the earlier
    // temporary file would then stay on disk with nobody to delete it.
    DeleteOriginalFile();
    if (!g_wstrOxelTempPath.empty()) {
        CopyOriginalFile(basePath);
    }
}

void PeDifFeedback::DescribeProcess(const WString& imagePath) {
    m_processImage = Describe(m_param, imagePath.c_str());
}

// The description is filled in once and only the engine's bytes change from item to item. With
// three items and two kept files, three blobs go out, the first with two paths and the others with
// none. Without items nothing is sent, even if files were kept.
void PeDifFeedback::Send(const KoraScanParameter& detection, bool withFiles) const {
    pe_dif::feedback_blob blob;
    SetDetection(*blob.mutable_product_feedback(), detection);
    SetFiles(*blob.mutable_product_feedback(), m_processImage, m_base, m_modified);

    std::vector<const WCHAR*> files = withFiles ? Attachments() : std::vector<const WCHAR*>();
    for (const std::string& item : m_items) {
        blob.set_engine_feedback(item);
        std::ignore = SendPeDifFeedback(m_param.actionManager, blob, files);
        files.clear();
    }
}

/// The modified file comes first. The original is never kept without it.
std::vector<const WCHAR*> PeDifFeedback::Attachments() const {
    std::vector<const WCHAR*> files;
    // SendPeDifFeedback relies on this order for its log: it names the first as the feedback file
    // and, where there are two, the last as the original.
    for (const WString* file : {&m_feedbackFile, &m_originalFile}) {
        if (!file->empty()) {
            files.push_back(file->c_str());
        }
    }
    return files;
}

void PeDifFeedback::CopyOriginalFile(const WCHAR* basePath) {
    WCHAR name[MAX_PATH] = {};
    if (GetTempFileNameW(g_wstrOxelTempPath.c_str(), TEXT("pedif"), 0, name) == 0) {
        // Read before anything is logged, as logging may itself change the thread's last error.
        const DWORD error = GetLastError();
        LOG_ERROR << "GetTempFileNameW failed!!!, GetLastError() = " << error;
        return;
    }
    // GetTempFileNameW has already created an empty file under this name. It is remembered before
    // the copy, so that a failed copy gets it deleted too.
    m_originalFile = name;
    // FALSE lets the copy overwrite that placeholder; with TRUE it would fail each time.
    if (!CopyFileW(basePath, name, FALSE)) {
        const DWORD error = GetLastError();
        LOG_ERROR << "Copy " << basePath << " to " << name << " failed!!!, GetLastError() = " << error;
        DeleteOriginalFile();
        return;
    }
    LOG_TRACE << "Original file size = " << m_base.SizeOrZero();
}

// The name is forgotten even when the deletion fails, so there is no second try, and a repeated
// call does nothing.
void PeDifFeedback::DeleteOriginalFile() noexcept {
    if (!m_originalFile.empty() && !DeleteFileW(m_originalFile.c_str())) {
        const DWORD error = GetLastError();
        LOG_ERROR << "DeleteFileW " << m_originalFile << " failed!!!, GetLastError() = " << error;
    }
    m_originalFile.clear();
}

}  // namespace oxel
