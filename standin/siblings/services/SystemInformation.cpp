/*
 * Answers queries about files and processes, casting the untyped buffers to the structures that
 * each command implies, so the caller must pass the matching pair. Both file queries run through
 * one hashing routine that reads the content and reports its size. The process queries check the
 * room in the caller's buffer before they copy anything into it.
 */
#include "standin/siblings/services/SystemInformation.h"

#include <algorithm>
#include <utility>

#include "platform/abi/services/SystemInfo.h"
#include "standin/portable/Paths.h"
#include "standin/siblings/engine/FileContent.h"
#include "standin/siblings/processes/ProcessTable.h"
#include "standin/siblings/services/Digest.h"

namespace oxel::standin {
namespace {

Status HashFile(const WCHAR* path, Flags<SiFileField> fields, SiFileHash& hash) {
    const std::optional<std::filesystem::path> file = portable::ToHostPath(ViewOrEmpty(path));
    if (!file) {
        return OXEL_INVALID_PARAM;
    }
    const FileContent content(*file, {}, 0);
    const ByteView bytes = content.Bytes();
    const auto digest = [&](SiFileField field, DigestKind kind, std::uint8_t* result) {
        // A digest that was not asked for counts as done and leaves its field untouched. The chain
        // below stops at the first failure, so later digests are then not computed.
        return !fields.Has(field) || Digest(kind, bytes, result);
    };
    const bool hashed = digest(SiFileField::Md5, DigestKind::Md5, hash.md5.data()) &&
                        digest(SiFileField::Sha1, DigestKind::Sha1, hash.sha1.data()) &&
                        digest(SiFileField::Sha256, DigestKind::Sha256, hash.sha256.data());
    // The size is set even when a digest or the read failed, so only the status tells whether the
    // results hold.
    hash.fileSize = bytes.size();
    return hashed && content.GetFault() == Fault::None ? OXEL_SUCCESS : OXEL_ERR_READ_FAILED;
}

Status DescribeFile(const SiFileStatRequest& request, SiFileStat& facts) {
    SiFileHash hash;
    const Status status = HashFile(request.path, request.fields, hash);
    // This replaces the whole structure, also when hashing failed; members not named here get
    // their defaults.
    facts = {.md5 = hash.md5, .sha1 = hash.sha1, .fileSize = hash.fileSize};
    return status;
}

/// `list` is the count, and behind it room for that many ids.
Status ListProcessIds(std::uint32_t* list) {
    const std::vector<ProcessId> ids = ListProcesses();
    // The first element is the room on entry and the number of processes on return. With room for
    // 10 and 25 processes, it becomes 25, no id is written and the status is too small, so the
    // caller learns how much to allocate.
    const std::uint32_t room = std::exchange(*list, static_cast<std::uint32_t>(ids.size()));
    if (room < ids.size()) {
        return OXEL_SI_TOO_SMALL_BUFFER;
    }
    std::ranges::copy(ids, list + 1);
    return OXEL_SUCCESS;
}

Status NameImage(const SiProcessRequest& request, const SiImagePathReply& reply) {
    const std::optional<WString> image = WindowsImageOf(request.processId);
    if (!image) {
        return OXEL_ERR_QUERY_FAILED;
    }
    // The capacity counts characters and must include the terminating null: a path of 20
    // characters needs 21. The copy below relies on this, as it takes size plus one.
    if (image->size() >= reply.capacity) {
        return OXEL_SI_TOO_SMALL_BUFFER;
    }
    std::copy_n(image->c_str(), image->size() + 1, reply.imagePath);
    // The details are optional; a null pointer means that the caller wants the path alone.
    if (reply.details != nullptr) {
        *reply.details = {.processId = request.processId, .parentProcessId = ParentOf(request.processId)};
    }
    return OXEL_SUCCESS;
}

}  // namespace

Status SystemInformation::CallFunc(CommandId command, void* in, void* out) {
    switch (command) {
        case CMD_SI_QUERY_FILE_HASH: {
            const auto& request = *static_cast<const SiFileHashRequest*>(in);
            return HashFile(request.path, request.fields, *static_cast<SiFileHash*>(out));
        }
        case CMD_SI_QUERY_FILE_STAT:
            return DescribeFile(*static_cast<const SiFileStatRequest*>(in), *static_cast<SiFileStat*>(out));
        case CMD_SI_QUERY_ALL_PROCID:
            return ListProcessIds(static_cast<std::uint32_t*>(out));
        case CMD_SI_QUERY_PROCESS_IMAGE_PATH:
            return NameImage(*static_cast<const SiProcessRequest*>(in), *static_cast<const SiImagePathReply*>(out));
        case CMD_SI_QUERY_SIGNERINFO_EX:
            // The count goes back through the input structure, and the output is not touched. Zero
            // signers is a successful answer.
            static_cast<SiSignerInfoRequest*>(in)->count = 0;
            return OXEL_SUCCESS;
        default:
            return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
}

}  // namespace oxel::standin
