// Holds suspicious objects for a worker thread, so that the scan that met one does not wait for its report.
#pragma once

#include "platform/OXEL_DataHandleWrapper.h"
#include "utility/kitCommon/thread/AsyncQueueProcessor.h"

namespace oxel {

struct SuspiciousXdrItem;

/// Appends the item to `message`, as one nested message that borrows nothing.
void BuildSuspiciousMessage(OXEL_DataHandleWrapper& message, const SuspiciousXdrItem& item);

/// What is still queued at its end is dropped.
class SuspiciousQueue {
public:
    SuspiciousQueue();

    /// Until this has succeeded, every put fails.
    void Start(AsyncQueueProcessor::ProcessFunction worker);

    /// From any thread. An item that is refused is logged and lost.
    Status Put(const SuspiciousXdrItem& item);

private:
    AsyncQueueProcessor m_processor;
};

}  // namespace oxel
