/*
 * Copies the texts a record points at into the record's message, then lets
 * SetKoraScanParameterStrings set the record's pointers from it. The public functions follow that
 * order, since a text stored after the last step would not be picked up. A text already in the
 * message is kept, which makes repeated calls harmless; MoveRecordTo is the exception that erases
 * a stored location so that the next commit can store a new one.
 */
#include "callbacks/record/RecordTexts.h"

#include <memory>
#include <tuple>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/ScopedScanParameter.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/system/DomainAccount.h"

namespace oxel {
namespace {

// The first text stored under an id wins. A null text stores nothing, so a later call can still
// supply it.
void PutIfMissing(OXEL_DataHandleWrapper& message, MessageId id, const WCHAR* text) {
    if (text != nullptr && message.GetSizeOf(id) == 0) {
        message.PutWString(id, WStringView(text));
    }
}

void StorePaths(OXEL_DataHandleWrapper& message, const KoraScanParameter& record) {
    const WCHAR* location = record.resource.pwszLocation;
    if (location != nullptr && message.GetSizeOf(MSG_ID_RECORD_LOCATION) == 0) {
        const LongPathName longName = AllocLongPathNameIfNeed(location);
        // Falls back to the location as given when no long name was returned.
        message.PutWString(MSG_ID_RECORD_LOCATION, WStringView(longName ? longName.get() : location));
    }
    PutIfMissing(message, MSG_ID_RECORD_PROCESS_IMAGE_PATH, record.resource.pwszProcessImagePath);
    PutIfMissing(message, MSG_ID_RECORD_BACKUP_PATH, record.pwszBackupPath);
    PutIfMissing(message, MSG_ID_RECORD_MEMBER_PATH, record.resource.pwszMemberPath);
}

/// Empty when the system information does not know the process.
WString QueryUserSid(PluginInterfaceOrganizer* organizer, std::uint32_t processId) {
    const PluginInterfaceClass systemInfo(organizer, ID_INTERFACE_KIT_SYSINFO);
    if (!systemInfo.IsAcquired()) {
        LOG_WARNING << "Kit sys info interface isn't ready";
        return {};
    }
    const SiProcessRequest request{processId, SiProcessField::UserSid};
    const auto reply = std::make_unique<SiProcessInfoReply>();
    if (Failed(systemInfo.CallFunc(CMD_SI_QUERY_PROCESS_INFO, &request, reply.get()))) {
        return {};
    }
    return WString(FieldText(reply->userSid));
}

void StoreUser(PluginInterfaceOrganizer* organizer, OXEL_DataHandleWrapper& message, const KoraScanParameter& record) {
    // Either id is enough to go on; with both zero there is no subject whose user could be looked
    // up.
    const bool namesSubject = record.nSubjectProcessId != 0 || record.nSubjectThreadId != 0;
    if (!namesSubject || message.GetSizeOf(MSG_ID_RECORD_DOMAIN) != 0 ||
        message.GetSizeOf(MSG_ID_RECORD_ACCOUNT) != 0) {
        return;
    }
    // If the record names a domain or an account, even just one of them, that is taken as the user
    // and no lookup follows.
    if (record.pwszDomain != nullptr || record.pwszAccount != nullptr) {
        PutIfMissing(message, MSG_ID_RECORD_DOMAIN, record.pwszDomain);
        PutIfMissing(message, MSG_ID_RECORD_ACCOUNT, record.pwszAccount);
        return;
    }
    if (!g_cSCMGSystemConfig.queryUserSid) {
        return;
    }

    WString sid = QueryUserSid(organizer, record.nSubjectProcessId);
    if (sid.empty()) {
        // The second attempt also uses the thread id, so it can serve a record whose process the
        // first query did not know.
        const Status status = GetProcessUserSidString(sid, record.nSubjectProcessId, record.nSubjectThreadId);
        if (Failed(status)) {
            LOG_WARNING << "GetUserSidByProcessThreadId fail. asRet = " << status;
            return;
        }
    }
    // The SID takes the place of the account name and the domain stays unset. Its presence makes
    // the next call return early, so the lookup is not repeated.
    message.PutWString(MSG_ID_RECORD_ACCOUNT, sid);
}

}  // namespace

void MoveRecordTo(KoraScanParameter& record, const WCHAR* path) {
    record.resource.pwszLocation = path;
    OXEL_DataHandleWrapper message(record.message);
    // Without the erasure StorePaths would find the old location and keep it. A detected record
    // retains its stored path, and so does one moved to a null path or to the same path.
    if (path != nullptr && !record.flag.Has(RecordFlag::Detected) &&
        message.WStringOrEmpty(MSG_ID_RECORD_LOCATION) != path) {
        std::ignore = message.Erase(MSG_ID_RECORD_LOCATION);
    }
}

void CommitRecordPaths(KoraScanParameter& record) {
    OXEL_DataHandleWrapper message = RecordMessage(record);
    StorePaths(message, record);
    SetKoraScanParameterStrings(record);
}

void GetUserSidByProcessThreadId(PluginInterfaceOrganizer* organizer, KoraScanParameter& record,
                                 const KoraFileControlBlock* block) {
    OXEL_DataHandleWrapper message = RecordMessage(record);
    StorePaths(message, record);
    StoreUser(organizer, message, record);
    if (block != nullptr) {
        const OXEL_DataHandleWrapper engineMessage(block->message);
        // The engine's detail text is optional: when it can't be read, the record simply goes
        // without.
        if (const WCHAR* detail = nullptr; Succeeded(engineMessage.GetConstWstrAt(MSG_ID_ENGINE_DETAIL, detail))) {
            PutIfMissing(message, MSG_ID_ENGINE_DETAIL, detail);
        }
    }
    // Must come last, after the paths, the user and the detail are in the message.
    SetKoraScanParameterStrings(record);
}

}  // namespace oxel
