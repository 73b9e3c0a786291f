// The scan of the files that running processes use: their images, their modules and what their command lines name.
#pragma once

#include "filescan/road/FileScan.h"
#include "handlers/process/ProcessFile.h"
#include "platform/enumeration/EnumRecords.h"
#include "scanmanager/scan/ScanHandler.h"

namespace oxel {

class ProcessScanHandler final : public ScanHandler {
public:
    explicit ProcessScanHandler(PluginInterfaceOrganizer* organizer)
        : ScanHandler(HandlerId::Process, organizer), m_callbacks(organizer) {}

private:
    Status StartScan(ParamStartScan& param) override;
    Status ScanEnumeratedFiles(ParamStartScan& param);

    /// The enumeration delivers one item at a time, so the parameter needs no lock.
    static Status EnumProcessCB(EnumRecordType type, const void* record);
    Status VisitFile(ParamStartScan& param, const ProcessFile& file);
    Status KoraScanFile(ParamStartScan& param, const ProcessFile& file);

    FileScanCallbacks m_callbacks;
};

}  // namespace oxel
