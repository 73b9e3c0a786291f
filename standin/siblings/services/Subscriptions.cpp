/*
 * Keeps, for each topic, the interfaces that asked for it, and calls them in the order of their
 * registration. Adding and removing share one routine that edits the lists under the exclusive
 * lock; delivery runs on a copy taken under the shared lock.
 */
#include "standin/siblings/services/Subscriptions.h"

#include <mutex>
#include <shared_mutex>

#include "platform/PluginInterfaceClass.h"
#include "platform/abi/services/CommandRegistry.h"

namespace oxel::standin {

Status Subscriptions::Add(const OXEL_DataHandleWrapper& registration) {
    return Change(registration, true);
}

Status Subscriptions::Remove(const OXEL_DataHandleWrapper& registration) {
    return Change(registration, false);
}

Status Subscriptions::Deliver(std::uint32_t topic, CommandId command, void* in, void* out) const {
    Status status = OXEL_ERR_NOT_FOUND;
    // The lock is already released here, so a subscriber may register or unregister during its own
    // call without a deadlock. Such a change takes effect from the next delivery.
    for (const InterfaceId subscriber : SubscribersOf(topic)) {
        status = PluginInterfaceClass(&m_organizer, subscriber).CallFunc(command, in, out);
    }
    return status;
}

std::vector<InterfaceId> Subscriptions::SubscribersOf(std::uint32_t topic) const {
    const std::shared_lock lock(m_mutex);
    const auto found = m_subscribers.find(topic);
    return found != m_subscribers.end() ? found->second : std::vector<InterfaceId>();
}

Status Subscriptions::Change(const OXEL_DataHandleWrapper& registration, bool subscribe) {
    const InterfaceId subscriber{registration.UInt32Or(MSG_ID_MODULE_ID), registration.UInt32Or(MSG_ID_INTERFACE_ID)};
    const std::lock_guard lock(m_mutex);
    std::uint32_t index = 0;
    // The first index that cannot be read ends the list. Two topics leave index at 2 and succeed;
    // a message without topics leaves it at 0 and is refused.
    for (std::uint32_t topic = 0; Succeeded(registration.GetUInt32At(m_topicItem, topic, index)); ++index) {
        // Erasing first keeps a subscriber from being listed twice; registering again moves it to
        // the end.
        std::erase(m_subscribers[topic], subscriber);
        if (subscribe) {
            m_subscribers[topic].push_back(subscriber);
        }
    }
    return index != 0 ? OXEL_SUCCESS : OXEL_INVALID_PARAM;
}

}  // namespace oxel::standin
