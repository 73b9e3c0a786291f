// The real-time scan flow: asks the module about an access, as it would while holding up somebody's open.
#pragma once

#include "platform/WString.h"
#include "platform/abi/ScanRequest.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

class RealtimeFlow final : public Sibling {
public:
    struct Answer {
        Status status{};  ///< Of the scan; OXEL_SKIP_EXCLUDED for a file that is not to be scanned.
        bool blocked = false;
    };

    explicit RealtimeFlow(PluginInterfaceOrganizer& organizer) : m_organizer(organizer) {}

    Status CallFunc(CommandId command, void* in, void* out) override;

    /// This process opens the file for reading.
    Answer Access(const WString& path);

    /// A real-time request of this process for any kind of item.
    Answer Request(ScanData& item, RequestKind kind = RequestKind::Realtime);

private:
    PluginInterfaceOrganizer& m_organizer;
};

}  // namespace oxel::standin
