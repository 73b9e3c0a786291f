/*
 * Each function wraps a sibling interface for the length of one call, gives up with a log line if
 * it is not acquired, and otherwise asks its question through CallFunc or a sysinfo helper. The
 * four that take an XdrWorkItem read the path or process id already in it, write back what they
 * learn, and set a bit in its fields only after success. They return nothing, so a caller learns
 * of success from those bits. None reads what another writes, so their order is free. The
 * threshold query hands back a status instead.
 */
#include "callbacks/suspicious/XdrQueries.h"

#include <ratio>
#include <utility>

#include "callbacks/sysinfo/ProcessQueries.h"
#include "callbacks/sysinfo/SignerQuery.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "utility/kitCommon/FileTime.h"
#include "utility/kitCommon/io/CLFAIoObject.h"

namespace oxel {
namespace {

void LogShortage(SignerAllocation allocation) {
    switch (allocation) {
        case SignerAllocation::Entries:
            LOG_ERROR << "GetFileSinger failed to allocate upSigner ";
            break;
        case SignerAllocation::Keys:
            LOG_WARNING << "GetFileSinger failed to allocate public key buffer";
            break;
        case SignerAllocation::KeysOfMoreEntries:
            LOG_WARNING << "GetFileSigner failed to allocate public key buffer after OXEL_SI_TOO_SMALL_BUFFER";
            break;
        case SignerAllocation::LargerKeys:
            LOG_WARNING << "GetFileSigner failed to allocate public key buffer";
            break;
    }
}

}  // namespace

// Two statuses come back: CallFunc's own says whether the call got through, and answer is the
// engine's verdict on the request. The call's failure is returned first, since answer may then
// still hold its initial value.
Status QueryXCensusThreshold(PluginInterfaceOrganizer* organizer, CensusThresholdProp& threshold) {
    const PluginInterfaceClass korax(organizer, ID_INTERFACE_KORAX);
    if (!korax.IsAcquired()) {
        LOG_ERROR << "extKorax interface is not ready";
        return OXEL_ERR_SIBLING_NOT_READY;
    }
    const KoraCensusThresholdRequest request{.threshold = &threshold};
    Status answer{};
    if (const Status status = korax.CallFunc(CMD_KORAX_GET_CENSUS_THRESHOLD, &request, &answer); Failed(status)) {
        LOG_WARNING << "Query kelvix census threshold failed, asRet = " << status;
        return status;
    }
    if (Failed(answer)) {
        LOG_WARNING << "Query kelvix census threshold success but NULL";
    }
    return answer;
}

void GetTrueFileType(PluginInterfaceOrganizer* organizer, XdrWorkItem& work) {
    const PluginInterfaceClass engine(organizer, ID_INTERFACE_KORA_ENGINE);
    if (!engine.IsAcquired()) {
        LOG_ERROR << "extKORA interface not ready";
        return;
    }
    const KoraFileTypeRequest request{.path = work.filePath};
    // A local reply keeps a failed call from leaving half a result in the record: both values are
    // copied only after success.
    KoraFileTypeReply reply;
    if (const Status status = engine.CallFunc(CMD_KORA_ENG_GET_TRUE_FILE_TYPE, &request, &reply); Failed(status)) {
        LOG_WARNING << "GetTrueFileType failed, asRet = " << status << ". pwszFilePath = " << work.filePath;
        return;
    }
    // File type, modification time and signers share this bit. It tells that at least one of them
    // was learnt, not which.
    work.fields.Set(XdrField::FileDetails);
    work.fileType = reply.fileType;
    work.fileSubtype = reply.fileSubtype;
}

void GetModificationTime(PluginInterfaceOrganizer* organizer, XdrWorkItem& work) {
    const PluginInterfaceClass lfa(organizer, ID_INTERFACE_LFA);
    if (!lfa.IsAcquired()) {
        LOG_ERROR << "KitLfaInterface interface not ready";
        return;
    }
    // Declared after lfa, whose address it is given, so that it is destroyed first.
    CLFAIoObject file(&lfa, WString(FieldText(work.filePath)), LfaMode::AttributesOnly);
    FILETIME lastWrite{};
    if (!file.getFileTime(nullptr, nullptr, &lastWrite)) {
        // Taken before anything is logged, because logging may itself change the thread's last
        // error.
        const DWORD error = GetLastError();
        LOG_WARNING << "GetModificationTime failed, GetLastError = " << error << "Filename = " << work.filePath;
        return;
    }
    work.fields.Set(XdrField::FileDetails);
    FileTimeToMilliseconds(lastWrite, work.modificationTimeMs);
    // std::milli is 1/1000, so this divides by 1000: 5000 ms becomes 5 s. The line above must run
    // first.
    work.modificationTime = work.modificationTimeMs / std::milli::den;
}

void GetFileSigner(PluginInterfaceOrganizer* organizer, XdrWorkItem& work) {
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "extSysInfo is not ready";
        return;
    }
    // QuerySigners writes to the slots only once its query has succeeded, so both failure branches
    // below leave work.signers unchanged.
    const SignerQuery query = QuerySigners(systemInfo, work.filePath, work.signers);
    // Tested before the status, which reports a failure in this case too; the other order would
    // lose which buffer could not be had.
    if (query.failedAllocation) {
        LogShortage(*query.failedAllocation);
    } else if (Failed(query.status)) {
        LOG_WARNING << "GetFileSigner CMD_SI_QUERY_SIGNERINFO_EX failed: " << query.status;
    } else {
        work.fields.Set(XdrField::FileDetails);
    }
}

void GetProcessChain(PluginInterfaceOrganizer* organizer, XdrWorkItem& work) {
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_ERROR << "extSysInfo is not ready";
        return;
    }
    ProcessChain chain = QueryProcessChain(systemInfo, work.processId);
    if (Failed(chain.status)) {
        LOG_WARNING << "GetProcessChain failed, asRet = " << chain.status;
        return;
    }
    // The record takes over the vector without copying its entries. After a failure the function
    // has already returned, so an earlier chain is not replaced by an empty one.
    work.processChain = std::move(chain.processes);
    work.fields.Set(XdrField::ProcessChain);
}

}  // namespace oxel
