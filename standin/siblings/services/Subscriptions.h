// Which module has asked for which command or event. The command registry, the event processor and the task manager
// all take such registrations, in the same form.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/abi/Organizer.h"
#include "standin/portable/SharedMutex.h"

namespace oxel::standin {

class Subscriptions {
public:
    /// A registration message lists its topics under `topicItem`.
    Subscriptions(PluginInterfaceOrganizer& organizer, MessageId topicItem)
        : m_organizer(organizer), m_topicItem(topicItem) {}

    Status Add(const OXEL_DataHandleWrapper& registration);
    Status Remove(const OXEL_DataHandleWrapper& registration);
    [[nodiscard]] bool Has(std::uint32_t topic) const { return !SubscribersOf(topic).empty(); }

    /// Sends the command to each subscriber. Gives the last one's status, or OXEL_ERR_NOT_FOUND when there is none.
    Status Deliver(std::uint32_t topic, CommandId command, void* in, void* out) const;

private:
    [[nodiscard]] std::vector<InterfaceId> SubscribersOf(std::uint32_t topic) const;
    Status Change(const OXEL_DataHandleWrapper& registration, bool subscribe);

    PluginInterfaceOrganizer& m_organizer;
    const MessageId m_topicItem;
    mutable portable::SharedMutex m_mutex;
    std::map<std::uint32_t, std::vector<InterfaceId>> m_subscribers;
};

}  // namespace oxel::standin
