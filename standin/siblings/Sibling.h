// A plug-in that the interface organizer can route commands to.
#pragma once

#include "platform/abi/Organizer.h"

namespace oxel::standin {

class Sibling {
public:
    Sibling() = default;
    Sibling(const Sibling&) = delete;
    Sibling& operator=(const Sibling&) = delete;
    virtual ~Sibling() = default;

    /// Called on any thread, on several at once, and possibly from within another sibling's command.
    virtual Status CallFunc(CommandId command, void* in, void* out) = 0;
};

}  // namespace oxel::standin
