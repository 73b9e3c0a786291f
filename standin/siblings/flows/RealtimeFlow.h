// The real-time scan flow: asks the module about an access, as it would while holding up somebody's open.
#pragma once

#include "platform/WString.h"
#include "platform/abi/module/ScanRequest.h"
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

    /// The action on a process that the module ends is sent after this has returned.
    Status ScanMemory(DWORD processId, const WString& imagePath);

    /// Stops the scans that the engine is in. From any thread.
    void Stop();

    /// A real-time request of this process for any kind of item.
    Answer Request(ScanData& item, RequestKind kind = RequestKind::Realtime);

private:
    PluginInterfaceOrganizer& m_organizer;
    const DWORD m_processId = GetCurrentProcessId();  ///< Asking is a system call here.
};

}  // namespace oxel::standin
