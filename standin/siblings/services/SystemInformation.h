// The system-information sibling: hashes files, and lists the processes and names their images. It knows no signers.
#pragma once

#include "standin/siblings/Sibling.h"

namespace oxel::standin {

class SystemInformation final : public Sibling {
public:
    Status CallFunc(CommandId command, void* in, void* out) override;
};

}  // namespace oxel::standin
