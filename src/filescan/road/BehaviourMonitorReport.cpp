#include "filescan/road/BehaviourMonitorReport.h"

#include <string>

#include "platform/Log.h"
#include "platform/PluginInterfaceClass.h"
#include "platform/abi/engines/Rampart.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

void DescribeAccess(const EventReport& event, RampartDetectionReport& report) {
    report.accessTime = event.time;
    if (event.eventClass != EventClass::FileAccess) {
        return;
    }
    report.ulAccessType = event.accessType;
    report.ulFileOptionFlags = event.fileOptionFlags;
    report.ulImpersonationSidLength = event.impersonationSidLength;
    report.impersonationSid = event.impersonationSid;
    if (event.fileOptionFlags.Has(FileOptionFlag::RemoteClient) &&
        (event.accessType == AccessType::Create || event.accessType == AccessType::Close)) {
        report.shareNameLength = event.shareNameLength;
        report.pcwszShareName = event.shareName;
        report.ulIpLength = event.clientAddressLength;
        report.clientAddress = event.clientAddress;
    }
}

RampartDetectionReport MakeReport(const KoraScanParameter& record, const EventReport& event) {
    RampartDetectionReport report{.tDetectionTime = record.tScanTime,
                                  .pwszFilePath = record.resource.pwszLocation,
                                  .pwszThreatName = record.threat.wszName,
                                  .byteFileSha1 = record.resource.hasSha1 ? record.resource.sha1 : Sha1Digest{},
                                  .ulSubjectPid = record.nSubjectProcessId,
                                  .bStandalone = !record.resource.flags.Has(ResourceFlag::Archive)};
    DescribeAccess(event, report);
    return report;
}

/// The share name comes with its length, and need not be terminated.
WStringView ShareNameOf(const RampartDetectionReport& report) {
    if (report.pcwszShareName == nullptr) {
        return {};
    }
    const WStringView field(report.pcwszShareName, report.shareNameLength / sizeof(WCHAR));
    return field.substr(0, field.find(WCHAR{}));
}

void DumpBmReport(const RampartDetectionReport& report) {
    LOG_TRACE << "Dump KORA report to RAMPART IN DOACTION";
    LOG_TRACE << "tDetectionTime = " << report.tDetectionTime;
    LOG_TRACE << "pwszFilePath = " << report.pwszFilePath;
    LOG_TRACE << "pwszThreatName = " << report.pwszThreatName;
    LOG_TRACE << "byteFileSha1 = " << HexOf(report.byteFileSha1);
    LOG_TRACE << "ulSubjectPid = " << report.ulSubjectPid;
    LOG_TRACE << "ulAccessType = " << report.ulAccessType;
    LOG_TRACE << "SystemTime wDay = " << report.accessTime.wDay;
    LOG_TRACE << "SystemTime wHour = " << report.accessTime.wHour;
    LOG_TRACE << "SystemTime wMinute = " << report.accessTime.wMinute;
    LOG_TRACE << "SystemTime wSecond = " << report.accessTime.wSecond;
    LOG_TRACE << "SystemTime wMilliseconds = " << report.accessTime.wMilliseconds;
    LOG_TRACE << "bStandalone = " << report.bStandalone;
    LOG_TRACE << "ulFileOptionFlags = " << report.ulFileOptionFlags;
    LOG_TRACE << "ulImpersonationSidLength = " << report.ulImpersonationSidLength;
    LOG_TRACE << "pcwszShareName = " << ShareNameOf(report);
    LOG_TRACE << "ulIpLength = " << report.ulIpLength;
}

}  // namespace

void ReportToBehaviourMonitor(PluginInterfaceOrganizer* organizer, const ScanControl& control,
                              const KoraScanParameter& record) {
    const PluginInterfaceClass monitor(organizer, ID_INTERFACE_RAMPART_ENGINE);
    if (!monitor.IsAcquired() || (g_cSCMGSystemConfig.rampartRegAmDetection & RAMPART_WANTS_DETECTIONS) == 0 ||
        !control.IsRealtime()) {
        return;
    }
    const TaskRecord* task = record.resource.request;
    if (task == nullptr) {
        LOG_TRACE << "Task is NULL, skip to send the report to BM";
        return;
    }
    if (task->event.report == nullptr) {
        LOG_TRACE << "Event report not found, skip to send the report to BM";
        return;
    }
    const RampartDetectionReport report = MakeReport(record, *task->event.report);
    DumpBmReport(report);
    if (const Status status = monitor.CallFunc(CMD_RAMPART_DETECTION_REPORT, &report); Failed(status)) {
        LOG_ERROR << "Fail to call extEngineRAMPART CallFunc(), ID: CMD_RAMPART_DETECTION_REPORT, Error code: "
                  << status;
    }
}

}  // namespace oxel
