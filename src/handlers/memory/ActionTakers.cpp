#include "handlers/memory/ActionTakers.h"

#include <forward_list>
#include <memory>
#include <new>
#include <utility>

#include "handlers/common/RemoteDrive.h"
#include "handlers/common/ScopedTrace.h"
#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/ScopedScanParameter.h"
#include "platform/abi/module/TaskRecord.h"

namespace oxel {
namespace {

/// All that an action taker reads. Nothing in it points into the scan, which is over by then.
class ActionTakerParam {
public:
    ActionTakerParam(ScopedHandle process, const KoraActionRequest& action) : m_process(std::move(process)) {
        m_request.header = action.request->header;
        CopyDetection(*action.records);
        CopyResource(action.records->resource);
    }

    [[nodiscard]] HANDLE Process() const { return m_process.Get(); }
    [[nodiscard]] KoraActionRequest Action() { return {.request = &m_request, .records = &m_record}; }

private:
    void CopyDetection(const KoraScanParameter& source) {
        m_record.nVersion = source.nVersion;
        m_record.tScanTime = source.tScanTime;
        m_record.flag = source.flag;
        m_record.nSubjectProcessId = source.nSubjectProcessId;
        m_record.nSubjectThreadId = source.nSubjectThreadId;
        m_record.threat.type = source.threat.type;
        SetFieldText(m_record.threat.wszName, FieldText(source.threat.wszName));
        m_record.result = source.result;
        m_record.raw_result = source.raw_result;
        m_record.raw_result.item = nullptr;
        m_record.raw_result.itemSize = 0;
        m_record.pwszDomain = Keep(source.pwszDomain);
        m_record.pwszAccount = Keep(source.pwszAccount);
        m_record.tFileCreationTime = source.tFileCreationTime;
        m_record.tFileModificationTime = source.tFileModificationTime;
        m_record.ullFileModificationTimeInMS = source.ullFileModificationTimeInMS;
    }

    void CopyResource(const ResourceBlock& source) {
        ResourceBlock& resource = m_record.resource;
        resource = source;
        resource.pwszLocation = Keep(source.pwszLocation);
        resource.pwszProcessImagePath = Keep(source.pwszProcessImagePath);
        resource.pwszMemberPath = Keep(source.pwszMemberPath);
        resource.signers = {};
        resource.nObjectProcessId = 0;

        SetFieldText(m_recordRequest.header.ContextId, source.request->ContextId());
        SetFieldText(m_recordRequest.trackingId, source.request->TrackingId());
        resource.request = &m_recordRequest;
    }

    const WCHAR* Keep(const WCHAR* text) { return text != nullptr ? m_texts.emplace_front(text).c_str() : nullptr; }

    ScopedHandle m_process;
    TaskRecord m_request;        ///< Only the header of the scan's.
    TaskRecord m_recordRequest;  ///< Only the two ids of the scan's.
    std::forward_list<WString> m_texts;
    ScopedScanParameter m_record;
};

const char* NameOfFailedWait(DWORD result) {
    switch (result) {
        case WAIT_ABANDONED:
            return "WAIT_ABANDONED";
        case WAIT_TIMEOUT:
            return "WAIT_TIMEOUT";
        case WAIT_FAILED:
            return "WAIT_FAILED";
        default:
            return "unknown";
    }
}

void ActionTakerThreadFunc(PluginInterfaceOrganizer* organizer, ActionTakerParam& param) {
    const ScopedTrace trace("ActionTakerThreadFunc");
    if (const DWORD result = WaitForSingleObject(param.Process(), PROCESS_END_TIMEOUT_MS); result != WAIT_OBJECT_0) {
        LOG_ERROR << "ActionTakerThreadFunc: " << NameOfFailedWait(result);
        return;
    }
    const PluginInterfaceClass actionManager(organizer, ID_INTERFACE_ACTION_MANAGER);
    if (!actionManager.IsAcquired()) {
        LOG_ERROR << "hubActionManager's Interface is not Ready";
        return;
    }

    const KoraActionRequest action = param.Action();
    const KoraScanParameter& record = *action.records;
    const RemoteFileImpersonation asRequester(record.resource.pwszLocation, record.nSubjectThreadId,
                                              record.nSubjectProcessId);
    if (const Status status = actionManager.CallFunc(NOTIFY_ID_DO_ACTION, &action); Failed(status)) {
        LOG_ERROR << "failed to take action, ret = " << status;
    }
}

}  // namespace

ActionTakers::~ActionTakers() {
    for (const Thread& thread : m_threads) {
        thread.Wait();
    }
}

Status ActionTakers::BeginActionTaker(ScopedHandle process, const KoraActionRequest& action) try {
    auto param = std::make_shared<ActionTakerParam>(std::move(process), action);

    const std::scoped_lock lock(m_mutex);
    std::erase_if(m_threads, [](const Thread& thread) { return thread.Wait(0); });
    // Listed before it runs, so that none can run unlisted.
    Thread& thread = m_threads.emplace_back(
        [organizer = m_organizer, param = std::move(param)] { ActionTakerThreadFunc(organizer, *param); });
    if (!thread || !thread.Resume()) {
        const DWORD error = GetLastError();
        m_threads.pop_back();
        LOG_ERROR << "Fail to begin ActionTaker thread, GetLastError = " << error;
        return OXEL_ERR_FAIL;
    }
    return OXEL_SUCCESS;
} catch (const std::bad_alloc&) {
    LOG_ERROR << "Fail to InitActionParam, asStatus = " << OXEL_ERR_OUT_OF_MEMORY;
    return OXEL_ERR_OUT_OF_MEMORY;
}

}  // namespace oxel
