/*
 * Gathers what identifies a file and its accessor, mostly by sending commands to the system
 * information interface, which is acquired anew in each function that needs it. HashScannedFile
 * chooses between reading an open handle and hashing by path, and both ways share the record's
 * hasSha1 flag: once it is set, neither hashes again. Signers and the process chain are separate
 * steps that need the record's location and its subject process id respectively.
 */
#include "callbacks/record/FileIdentity.h"

#include <optional>
#include <span>
#include <tuple>

#include "callbacks/sysinfo/ProcessQueries.h"
#include "callbacks/sysinfo/SignerQuery.h"
#include "platform/Log.h"
#include "platform/abi/module/ScanData.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/hash/FileHash.h"
#include "utility/kitCommon/io/CLFAIoHandleObject.h"

namespace oxel {
namespace {

const char* ShortageText(SignerAllocation allocation) {
    switch (allocation) {
        case SignerAllocation::Entries:
            return "failed to allocate upSigner ";
        case SignerAllocation::LargerKeys:
            return "failed to allocate public key buffer after OXEL_SI_TOO_SMALL_BUFFER";
        default:
            return "failed to allocate public key buffer";
    }
}

}  // namespace

// Stands apart from the record: it neither reads nor sets hasSha1, so each call queries afresh and
// the caller owns the result.
Status GetFileHashes(PluginInterfaceOrganizer* organizer, const WCHAR* path, SiFileStat& hashes) {
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "ID_INTERFACE_KIT_SYSINFO is not ready";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    const SiFileStatRequest request{.path = path, .fields = {SiFileField::Sha1, SiFileField::Md5}};
    return systemInfo.CallFunc(CMD_SI_QUERY_FILE_STAT, &request, &hashes);
}

Status CalcSha1(PluginInterfaceOrganizer* organizer, KoraScanParameter& record) {
    ResourceBlock& resource = record.resource;
    // The flag covers the whole set: if SHA-1 came from ReadFileContent, a later call here adds
    // neither MD5 nor SHA-256, whatever the settings say.
    if (resource.hasSha1) {
        return OXEL_SUCCESS;
    }
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        return OXEL_ERR_INTERFACE_MISSING;
    }

    SiFileHashRequest request{
        .path = resource.pwszLocation, .fields = SiFileField::Sha1, .processId = record.nSubjectProcessId};
    request.fields.Set(SiFileField::Md5, g_cSCMGSystemConfig.reportMd5);
    request.fields.Set(SiFileField::Sha256, g_cSCMGSystemConfig.reportSha256);
    // The setting is negated: the size limit is ignored exactly when limiting is turned off in the
    // configuration.
    request.fields.Set(SiFileField::IgnoreSizeLimit, !g_cSCMGSystemConfig.fileSizeLimitationInReport);
    SiFileHash reply;
    const Status status = systemInfo.CallFunc(CMD_SI_QUERY_FILE_HASH, &request, &reply);
    // Leaves before any field is written, so a failed query sets no flag and a later call may try
    // again.
    if (Failed(status)) {
        LOG_ERROR << "Can't calculate SHA-1 of " << resource.pwszLocation;
        return status;
    }

    resource.sha1 = reply.sha1;
    resource.hasSha1 = true;
    // The flag follows what was requested, so an MD5 that nobody asked for is never marked as
    // present. SHA-256 is handled alike.
    if (request.fields.Has(SiFileField::Md5)) {
        resource.md5 = reply.md5;
        resource.hasMd5 = true;
    }
    if (request.fields.Has(SiFileField::Sha256)) {
        resource.sha256 = reply.sha256;
        resource.hasSha256 = true;
    }
    resource.fileSize = reply.fileSize;
    return status;
}

// Yields SHA-1 and the size only; the MD5 and SHA-256 settings have no effect on this way.
Status ReadFileContent(PluginInterfaceOrganizer* organizer, HANDLE file, KoraScanParameter& record) {
    ResourceBlock& resource = record.resource;
    if (resource.hasSha1) {
        return OXEL_SUCCESS;
    }
    const PluginInterfaceClass lfa(organizer, ID_INTERFACE_LFA);
    CLFAIoHandleObject content(&lfa, file, LfaMode::Read);

    // From 2 GiB on the size is not exact, and the digest would be that of a part of the file.
    const std::uint32_t size = content.size();
    // Seen as signed, every size with the top bit set is negative: 3 GiB, 3221225472, becomes
    // -1073741824 and is refused, while 2147483647 still passes.
    if (static_cast<std::int32_t>(size) < 0) {
        LOG_ERROR << "failed to get file size.";
        return OXEL_ERR_FAIL;
    }
    resource.fileSize = size;
    // The handle was opened elsewhere and may stand at any position; without the seek the digest
    // could miss the beginning of the file. The size is already stored, and stays if this or the
    // read fails.
    if (content.lseek(0, FILE_BEGIN) == IO_FAILED) {
        LOG_ERROR << "failed to seek to begin of file.";
        return OXEL_ERR_FAIL;
    }

    const std::optional<Sha1Digest> digest = HashFileContent(content, size);
    if (!digest) {
        LOG_ERROR << "failed to read file.";
        return OXEL_ERR_FAIL;
    }
    resource.sha1 = *digest;
    resource.hasSha1 = true;
    return OXEL_SUCCESS;
}

void HashScannedFile(PluginInterfaceOrganizer* organizer, const ScanData& item, KoraScanParameter& record) {
    // Other kinds of item keep other things in the same bytes.
    const bool hasOpenFile = item.type == ScanType::File && item.file.options.Has(FileScanOption::ScanByHandle) &&
                             item.file.handle != nullptr;
    // Both ways return a status, and it is dropped on purpose here: a missing hash shows only as
    // hasSha1 being unset.
    std::ignore = hasOpenFile ? ReadFileContent(organizer, item.file.handle, record) : CalcSha1(organizer, record);
}

Status SetFileSigner(PluginInterfaceOrganizer* organizer, KoraScanParameter& record) {
    LOG_TRACE << "==> OXEL_KoraProcessFileCallback::SetFileSigner";
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "system util is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }

    // A view of the record's own slots, so the query writes the signers straight into the record.
    const std::span<SignerSlot> slots = record.resource.signers;
    const SignerQuery query = QuerySigners(systemInfo, record.resource.pwszLocation, slots);
    // A failed allocation is logged by its own text in place of the query status; the status is
    // returned either way.
    if (query.failedAllocation) {
        LOG_ERROR << ShortageText(*query.failedAllocation);
    } else if (Failed(query.status)) {
        LOG_ERROR << "CMD_SI_QUERY_SIGNERINFO_EX failed: " << query.status;
    }
    // Only the first query.count slots were filled by this query.
    for (const SignerSlot& signer : slots.first(query.count)) {
        LOG_TRACE << "Signer Name: " << signer.name << ", Valid Signer: " << (signer.isValid != 0);
    }
    LOG_TRACE << "<== OXEL_KoraProcessFileCallback::SetFileSigner";
    return query.status;
}

Status SetProcessChainInfo(PluginInterfaceOrganizer* organizer, KoraScanParameter& record) {
    if (record.nSubjectProcessId == 0) {
        LOG_TRACE << "The subject process id is empty.";
        return OXEL_INVALID_PARAM;
    }
    if (g_cSCMGSystemConfig.detectionLogEnrichmentLevel == 0U) {
        LOG_TRACE << "Report process chain is disabled.";
        return OXEL_ERR_INTERFACE_NOT_READY;
    }
    // Checked before processChain is touched, because a record of an older version can't hold that
    // field.
    if (record.nVersion < RECORD_VERSION_PROCESS_CHAIN) {
        LOG_TRACE << "The process chain info can't be stored in legacy scan result.";
        return OXEL_ERR_INTERFACE_NOT_READY;
    }
    // Keeps the first chain. Overwriting the pointer would lose the only reference to it.
    if (record.processChain != nullptr) {
        LOG_TRACE << "The process chain info already exists in the scan result.";
        return OXEL_SUCCESS_ALREADY_EXISTS;
    }
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "Query interface failed!!!";
        return OXEL_ERR_SIBLING_NOT_READY;
    }

    ProcessChain chain = QueryProcessChain(systemInfo, record.nSubjectProcessId);
    // Stricter than Failed: any status but OXEL_SUCCESS leaves the record without a chain.
    if (chain.status != OXEL_SUCCESS) {
        LOG_ERROR << "CallFunc(CMD_SI_QUERY_PROCINFO_CHAIN) failed with " << chain.status;
        return chain.status;
    }
    // Ownership passes from the smart pointer to the record, so whatever releases the record must
    // also free the chain.
    record.processChain = chain.processes.release();
    return chain.status;
}

}  // namespace oxel
