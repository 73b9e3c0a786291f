#include "scanmanager/queues/SuspiciousQueue.h"

#include <cstdint>
#include <utility>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/abi/detection/SuspiciousObject.h"

namespace oxel {
namespace {

constexpr std::uint32_t ITEM_TIMEOUT_US = 20'000'000;
constexpr DWORD MONITOR_PERIOD_MS = 2'000;
constexpr std::uint32_t QUEUE_BOUND = 500;
constexpr DWORD MONITOR_SHUTDOWN_WAIT_MS = 50'000;
constexpr DWORD THREAD_EXIT_WAIT_MS = 25'000;

void Put64(OXEL_DataHandleWrapper& message, MessageId id, std::int64_t value) {
    message.PutBinary(id, &value, sizeof value);
}

}  // namespace

void BuildSuspiciousMessage(OXEL_DataHandleWrapper& message, const SuspiciousXdrItem& item) {
    const XdrWorkItem& work = item.work;
    OXEL_DataHandleWrapper fields(MSG_ID_SUSPICIOUS_ITEM);
    fields.PutUInt32(MSG_ID_RESULT, 0U);
    fields.PutInt32(MSG_ID_SUSPICIOUS_NESTED, item.nested ? 1 : 0);
    Put64(fields, MSG_ID_SUSPICIOUS_THREAD_ID, item.threadId);
    fields.PutString(MSG_ID_SUSPICIOUS_CORRELATION_ID, FieldText(work.correlationId));
    fields.PutUInt32(MSG_ID_SUSPICIOUS_CONTEXT_LENGTH, work.contextLength);
    if (work.context != nullptr) {
        fields.PutString(MSG_ID_SUSPICIOUS_CONTEXT, work.context);
    }
    Put64(fields, MSG_ID_SUSPICIOUS_TIME, work.triggerTime);
    fields.PutUInt32(MSG_ID_SUSPICIOUS_SCAN_KIND, work.scanKind);
    fields.PutUInt32(MSG_ID_SUSPICIOUS_PROCESS_ID, work.processId);
    fields.PutWString(MSG_ID_SUSPICIOUS_FILE_PATH, FieldText(work.filePath));
    Put64(fields, MSG_ID_SUSPICIOUS_EVENT_ID, work.eventId);
    fields.PutInt32(MSG_ID_SUSPICIOUS_REMOTE_ACCESS, work.remoteAccess ? 1 : 0);
    message.PutData(fields);
}

SuspiciousQueue::SuspiciousQueue()
    : m_processor(ITEM_TIMEOUT_US, MONITOR_PERIOD_MS, QUEUE_BOUND, MONITOR_SHUTDOWN_WAIT_MS, THREAD_EXIT_WAIT_MS) {}

void SuspiciousQueue::Start(AsyncQueueProcessor::ProcessFunction worker) {
    m_processor.SetProcessFunction(std::move(worker));
    if (m_processor.Init()) {
        m_processor.Start();
    }
}

Status SuspiciousQueue::Put(const SuspiciousXdrItem& item) {
    OXEL_DataHandleWrapper message;
    BuildSuspiciousMessage(message, item);
    const Status status = m_processor.PutToAsyncQueue(&message);
    if (Failed(status)) {
        LOG_ERROR << "[Suspicious][TS] Put to async XDR queue fail, drop data. iRet = " << status;
    }
    return status;
}

}  // namespace oxel
