// Judges files by their census: how the reputation service rates them, and on how many machines it has seen them.
#pragma once

#include "handlers/census/SnakeBlob.h"
#include "platform/abi/detection/KoraScanParameter.h"
#include "platform/abi/module/ScanProgress.h"
#include "platform/abi/services/Census.h"
#include "scanmanager/scan/ParamStartScan.h"

namespace oxel {

/// Serves one scan item, on that scan's thread. The Cobra and the Viper handler find the files for it.
class SnakeCensusScan {
public:
    /// `threatName` is a constant: the name of every detection.
    SnakeCensusScan(PluginInterfaceOrganizer* organizer, const ParamStartScan& param, ScanState scanState,
                    WStringView threatName)
        : m_pPluginInterfaceOrganizer(organizer),
          m_param(param),
          m_uScanState(scanState),
          m_wstrThreatName(threatName) {}
    SnakeCensusScan(const SnakeCensusScan&) = delete;
    SnakeCensusScan& operator=(const SnakeCensusScan&) = delete;

    /// Scans the blob's file. If that is rated malicious, or is unknown and rare, the blob is sent as feedback and the
    /// file is handed to the action manager. A file that is passed over is a success; after a stop every call gives
    /// OXEL_SNAKE_SCAN_STOPPED, which is not negative.
    Status ScanFile(scan::CSnakeBlob& blob);

private:
    // A key is a path in lower case and without its long-path prefix.
    bool IsExcluded(const WString& key) const;
    bool IsVouchedFor(const WString& key, const WString& path) const;
    bool IsWhiteListing(const WString& key) const;

    Status Judge(const WString& key, scan::CSnakeBlob& blob);
    Status QueryFileStat(CensusQueryRequest& request, scan::CensusFindings& findings) const;
    Status QueryCensus(const CensusQueryRequest& request, CensusQueryReply& reply,
                       scan::CensusFindings& findings) const;

    Status QueryActionType(const WString& key, scan::CSnakeBlob& blob, scan::CensusFindings findings);
    void FillRecord(KoraScanParameter& record, const WString& key) const;
    Status QueryActionManager(KoraScanParameter& record) const;
    void DoAction(KoraScanParameter& record);

    void ReportProgress(const WString& key) const;

    PluginInterfaceOrganizer* const m_pPluginInterfaceOrganizer;
    const ParamStartScan& m_param;
    const ScanState m_uScanState;
    const WStringView m_wstrThreatName;
};

}  // namespace oxel
