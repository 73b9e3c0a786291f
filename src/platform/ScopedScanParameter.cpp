#include "platform/ScopedScanParameter.h"

#include <kitMsgBuffer.h>

#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "platform/abi/detection/DetectionMessage.h"

namespace oxel {
namespace {

/// Calls `visit(field of the record, the message's copy)` for each text that the record's message holds.
template <typename Visit>
void ForEachStoredText(KoraScanParameter& record, Visit visit) {
    if (IsNullDataHandle(record.message)) {
        return;
    }
    const std::pair<MessageId, const WCHAR**> texts[] = {
        {MSG_ID_RECORD_LOCATION, &record.resource.pwszLocation},
        {MSG_ID_RECORD_PROCESS_IMAGE_PATH, &record.resource.pwszProcessImagePath},
        {MSG_ID_RECORD_BACKUP_PATH, &record.pwszBackupPath},
        {MSG_ID_RECORD_DOMAIN, &record.pwszDomain},
        {MSG_ID_RECORD_ACCOUNT, &record.pwszAccount},
        {MSG_ID_RECORD_MEMBER_PATH, &record.resource.pwszMemberPath},
    };
    for (const auto& [id, field] : texts) {
        if (const WCHAR* stored = nullptr; Succeeded(OXEL_Msg_GetConstWstrAt(record.message, id, 0, &stored))) {
            visit(*field, stored);
        }
    }
}

}  // namespace

KoraScanParameter& InitKoraScanParameter(KoraScanParameter& record) noexcept {
    return record = KoraScanParameter{};
}

void FreeKoraScanParameter(KoraScanParameter& record) noexcept {
    if (record.nVersion >= RECORD_VERSION_PROCESS_CHAIN) {
        const std::unique_ptr<std::vector<ProcessChainRecord>> chain(std::exchange(record.processChain, nullptr));
    }
}

OXEL_DataHandleWrapper RecordMessage(KoraScanParameter& record) {
    if (IsNullDataHandle(record.message)) {
        record.message = OXEL_DataHandleWrapper().Release();
    }
    return OXEL_DataHandleWrapper(record.message);
}

void SetKoraScanParameterStrings(KoraScanParameter& record) noexcept {
    ForEachStoredText(record, [](const WCHAR*& field, const WCHAR* stored) { field = stored; });
}

void DestroyRecordMessage(KoraScanParameter& record) noexcept {
    ForEachStoredText(record, [](const WCHAR*& field, const WCHAR* stored) {
        if (field == stored) {
            field = nullptr;
        }
    });
    std::ignore = OXEL_DataHandleWrapper::Adopt(std::exchange(record.message, {}));
}

void CopyKoraScanParameter(KoraScanParameter& target, const KoraScanParameter& source) {
    // What can fail comes first, so that the target never shares anything with the source.
    std::unique_ptr<std::vector<ProcessChainRecord>> chain;
    if (source.nVersion >= RECORD_VERSION_PROCESS_CHAIN && source.processChain != nullptr) {
        chain = std::make_unique<std::vector<ProcessChainRecord>>(*source.processChain);
    }
    OXEL_DataHandleWrapper message = OXEL_DataHandleWrapper(source.message).Duplicate();
    if (message.IsNull() && !IsNullDataHandle(source.message)) {
        throw std::bad_alloc();
    }

    DestroyRecordMessage(target);
    FreeKoraScanParameter(target);
    target = source;
    target.processChain = chain.release();
    target.message = message.Release();
    if (source.nVersion < RECORD_VERSION_REMOTE_ACCESS) {
        target.remoteAccess = false;
    }
    if (source.nVersion < RECORD_VERSION_TIME_IN_MS) {
        target.ullFileModificationTimeInMS = 0;
    }
    SetKoraScanParameterStrings(target);
}

}  // namespace oxel
