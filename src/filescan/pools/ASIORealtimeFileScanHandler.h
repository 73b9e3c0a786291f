// The job that takes the action on a real-time detection after its request has been answered.
#pragma once

#include <cstdint>
#include <memory>

#include "filescan/FileEngineContext.h"
#include "filescan/pools/DetachedRequest.h"
#include "filescan/road/FileScan.h"

namespace oxel {

/// Made on the requesting thread and run on a worker. It owns a copy of all that it reads.
class CASIORealtimeFileScanHandler {
public:
    /// `verdict` is the finished first scan of the file, with its action decided.
    CASIORealtimeFileScanHandler(PluginInterfaceOrganizer* organizer, const FileScan& verdict,
                                 FileScanCallbacks& callbacks);
    ~CASIORealtimeFileScanHandler();

    /// False, and logged, when the job cannot be run.
    [[nodiscard]] bool InitKoraContext();

    /// Gives the requester a moment to finish with the file, then walks the blocking road from behind its first scan.
    void Run();

    [[nodiscard]] const WString& Path() const { return m_path; }

private:
    void CopyVerdict(const FileScan& verdict);
    Status Act();
    void DeInitKoraContext();

    PluginInterfaceOrganizer* const m_organizer;
    const WString m_path;
    const std::uint32_t m_maxScanSize;
    const DWORD m_delayMs;

    DetachedRequest m_request;
    FileEngineContext m_context;
    KoraxSourceQuery m_sourceQuery;
    std::unique_ptr<const KoraxParentProcessInfo> m_parentProcess;
    FileScan m_scan;
};

}  // namespace oxel
