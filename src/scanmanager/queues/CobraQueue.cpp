#include "scanmanager/queues/CobraQueue.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"

namespace oxel {

bool CobraQueue::Push(CobraQueueItem item) {
    const std::scoped_lock lock(m_mutex);
    if (m_items.size() > g_cSCMGSystemConfig.cobraQueueSize) {
        LOG_TRACE << "Cobra queue is full, " << m_items.size();
        return false;
    }
    m_items.push_back(std::move(item));
    return true;
}

std::vector<CobraQueueItem> CobraQueue::TakeAll() {
    std::vector<CobraQueueItem> items;
    {
        const std::scoped_lock lock(m_mutex);
        items.swap(m_items);
    }
    std::ranges::stable_sort(items, {}, &CobraQueueItem::landingTime);
    return items;
}

void CobraQueue::Clear() {
    const std::scoped_lock lock(m_mutex);
    m_items.clear();
}

}  // namespace oxel
