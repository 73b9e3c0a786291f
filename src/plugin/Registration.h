// Tells the platform which commands and events the module wants, and takes that back before it is unloaded.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel {

enum class Registration { Register, Unregister };

/// Fails, and does no more, when the commands or the cloud's event are refused. Any other refusal is only logged.
Status ChangeRegistration(PluginInterfaceOrganizer* organizer, Registration change);

}  // namespace oxel
