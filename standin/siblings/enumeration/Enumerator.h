// The enumeration sibling: answers a JSON request with one JSON object for each item, as it comes to it.
#pragma once

#include "standin/siblings/ScanListener.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

class Enumerator final : public Sibling {
public:
    /// The protocol has no word for a folder that cannot be listed, so the listener hears of it directly.
    explicit Enumerator(ScanListener& listener) : m_listener(listener) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

private:
    ScanListener& m_listener;
};

}  // namespace oxel::standin
