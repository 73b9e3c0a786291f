// The command registry: routes the front end's commands to the module that registered them.
#pragma once

#include "platform/abi/services/CommandRegistry.h"
#include "standin/siblings/Sibling.h"
#include "standin/siblings/services/Subscriptions.h"

namespace oxel::standin {

class CommandRegistry final : public Sibling {
public:
    explicit CommandRegistry(PluginInterfaceOrganizer& organizer) : m_handlers(organizer, MSG_ID_REGISTER_COMMAND_ID) {}

    Status CallFunc(CommandId command, void* in, void* out) override {
        switch (command) {
            case CMD_REGISTER_COMMANDS:
                return m_handlers.Add(*static_cast<const OXEL_DataHandleWrapper*>(in));
            case CMD_UNREGISTER_COMMANDS:
                return m_handlers.Remove(*static_cast<const OXEL_DataHandleWrapper*>(in));
            default:
                return m_handlers.Deliver(command, command, in, out);
        }
    }

private:
    Subscriptions m_handlers;
};

}  // namespace oxel::standin
