// The detections that wait for a Cobra scan, which looks for other files that landed at about the same time.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/Digests.h"

namespace oxel {

struct CobraQueueItem {
    std::int64_t landingTime = 0;  ///< In seconds since 1970.
    WString path;
    WString threatName;
    Sha1Digest sha1{};
    std::uint32_t patternVersion = 0;
};

/// May be used from any thread.
class CobraQueue {
public:
    /// False, and logged, when the queue is full: when it holds one item more than OXEL_CFG_SCMGR_COBRA_QUEUE_SIZE.
    bool Push(CobraQueueItem item);

    /// Empties the queue. The items come by landing time; those of equal time in the order of their pushes.
    [[nodiscard]] std::vector<CobraQueueItem> TakeAll();

    void Clear();

private:
    std::mutex m_mutex;
    std::vector<CobraQueueItem> m_items;
};

}  // namespace oxel
