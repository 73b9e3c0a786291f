// The event processor: hands each event to those who registered for it, on the sender's thread.
#pragma once

#include "platform/abi/services/EventProcessor.h"
#include "standin/siblings/Sibling.h"
#include "standin/siblings/services/Subscriptions.h"

namespace oxel::standin {

class EventProcessor final : public Sibling {
public:
    explicit EventProcessor(PluginInterfaceOrganizer& organizer) : m_observers(organizer, MSG_ID_EVENT_ID) {}

    Status CallFunc(CommandId command, void* in, void* out) override {
        switch (command) {
            case CMD_REGISTER_EVENT:
                return m_observers.Add(*static_cast<const OXEL_DataHandleWrapper*>(in));
            case CMD_UNREGISTER_EVENT:
                return m_observers.Remove(*static_cast<const OXEL_DataHandleWrapper*>(in));
            case CMD_POST_EVENT:
            case CMD_SEND_EVENT:
            case CMD_BROADCAST_EVENT:
                // What the observers make of an event, and whether there are any, is not the sender's concern.
                std::ignore = m_observers.Deliver(static_cast<const PlatformEvent*>(in)->eventId, command, in, out);
                return OXEL_SUCCESS;
            case CMD_IS_EVENT_WANTED:
                *static_cast<bool*>(out) = m_observers.Has(*static_cast<const std::uint32_t*>(in));
                return OXEL_SUCCESS;
            default:
                return OXEL_ERR_UNSUPPORTED_COMMAND;
        }
    }

private:
    Subscriptions m_observers;
};

}  // namespace oxel::standin
