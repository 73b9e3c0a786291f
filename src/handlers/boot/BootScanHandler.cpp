/*
 * Scans the boot sector of one drive and, where its record type allows, writes a rebuilt one over
 * an infected sector. StartScan first checks that the drive fits its partitioned flag. ScanDrive
 * then opens a context, reads the sector and hands it to the engine, and CleanBootSector acts on
 * the verdict and reports it to the action manager. The rebuild works from the copy that was
 * scanned and does not read the sector again.
 */
#include "handlers/boot/BootScanHandler.h"

#include <algorithm>
#include <optional>

#include "callbacks/action/ActionManagerCalls.h"
#include "handlers/boot/RebuildSector.h"
#include "handlers/boot/SectorAccess.h"
#include "handlers/common/ItemContext.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopedScanParameter.h"
#include "scanmanager/ScanManager.h"

namespace oxel {
namespace {

constexpr EngineContextProfile PROFILE{.owner = "BootScanHandler::", .closesNullHandle = true};

// The list has to stay sorted, because DeviceTypeOf looks it up by binary search. A known record
// of type 7 is found and counts as rebuildable; one of type 11 is not.
constexpr std::uint32_t REBUILDABLE_RECORD_TYPES[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                      13, 14, 15, 16, 18, 19, 22, 23, 24, 25};

/// One drive's sector, and what the engine says of it.
struct BootScanDiskRecord {
    // Refers to the drive in the item, which must outlive this record.
    const BootTarget& drive;
    BootRecord sector{};
    KoraSectorResult result;
};

WString LabelOf(const BootTarget& drive) {
    return {drive.driveLetter, TEXT(':')};
}

DeviceType DeviceTypeOf(const BootTarget& drive) {
    switch (drive.kind) {
        case BootItemKind::KnownRecordType:
            return std::ranges::binary_search(REBUILDABLE_RECORD_TYPES, drive.recordType)
                       ? DeviceType::RebuildableBootRecord
                       : DeviceType::UnrebuildableBootRecord;
        case BootItemKind::OtherRecord:
            return DeviceType::OtherBootRecord;
        default:
            return DeviceType::None;
    }
}

/// The partitioned flag picks the program that a rebuild writes and the number the device that it goes to. Where they
/// disagree, a master boot record would go over a volume's boot sector, or the reverse.
bool FlagFitsDrive(const BootTarget& drive) {
    return drive.isPartitioned ? !IsDriveLetter(drive.driveNumber) : drive.driveNumber < FIRST_PHYSICAL_DRIVE;
}

Status PrepareScanData(const ParamStartScan& param, BootScanDiskRecord& disk) {
    if (Failed(GetDiskData(param.lfa, disk.drive.driveNumber, disk.sector))) {
        LOG_ERROR << "GetDiskData() failed !!";
        return OXEL_ERR_READ_SECTOR;
    }
    return OXEL_SUCCESS;
}

Status RebuildAndWrite(const ParamStartScan& param, const BootScanDiskRecord& disk) {
    if (!disk.drive.isPartitioned) {
        LOG_TRACE << "clean boot sector of drive[" << disk.drive.driveLetter << "]";
    }
    // Nothing is written unless the rebuild gave a record, so a failed one leaves the sector as it
    // was. The new record goes to the drive number that the old one was read from.
    const std::optional<BootRecord> rebuilt =
        disk.drive.isPartitioned ? RebuildMbr(disk.sector) : RebuildBootSector(disk.sector);
    if (!rebuilt) {
        LOG_ERROR << "clean boot data failed, errno: " << GetLastError();
        return OXEL_ERR_SECTOR_NOT_CLEANABLE;
    }
    return SetDiskData(param.lfa, disk.drive.driveNumber, *rebuilt);
}

/// The record borrows `label`.
void FillRecord(const ParamStartScan& param, const BootScanDiskRecord& disk, const WString& label,
                KoraScanParameter& record) {
    record.tScanTime = _time64(nullptr);
    record.flag.Set(RecordFlag::AggressiveScanAllowed, param.control->uiScanFlags.Has(ScanFlag::AggressiveScan));
    record.threat.type = ThreatType::BootSector;
    SetFieldText(record.threat.wszName, FieldText(disk.result.detectionName));
    record.resource.deviceType = DeviceTypeOf(disk.drive);
    record.resource.nType = disk.drive.isPartitioned ? ResourceType::MasterBootRecord : ResourceType::BootSector;
    record.resource.pwszLocation = label.c_str();
    record.resource.request = &param.Task();
    record.raw_result.nType = record.raw_result.detection_info.nEngineType = EngineType::Kora;
}

/// Gives the item's status. The action manager hears of every verdict but "clean", whatever became of the rebuild.
Status CleanBootSector(const ParamStartScan& param, const BootScanDiskRecord& disk, Status verdict) {
    if (verdict == OXEL_KORA_NO_VIRUS) {
        return OXEL_SUCCESS;
    }
    const WString label = LabelOf(disk.drive);
    ScopedScanParameter record;
    FillRecord(param, disk, label, record);

    const bool rebuildable = record.resource.deviceType == DeviceType::RebuildableBootRecord;
    // The verdict is first noted as a log entry that suggests what could be done. For an infected
    // sector that outcome is retired and one for the cleaning follows: type 7 gets the status of
    // the rebuild, type 11 gets OXEL_ERR_SECTOR_NOT_CLEANABLE. Other verdicts, such as a skip,
    // stay with the first outcome.
    record.result.SetOutcome(ActionCode::LogOnly, verdict, rebuildable ? ActionCode::Clean : ActionCode::Pass);
    if (verdict == OXEL_KORA_VIRUS_FOUND) {
        record.result.RetireAction();
        const Status cleaned = rebuildable ? RebuildAndWrite(param, disk) : OXEL_ERR_SECTOR_NOT_CLEANABLE;
        record.result.SetOutcome(ActionCode::Clean, cleaned, ActionCode::LogOnly);
    }

    // This check follows the rebuild, so a missing action manager costs the report and not the
    // cleaning.
    if (!IsAcquired(param.actionManager)) {
        LOG_ERROR << "Query action manager failed!!!";
        return OXEL_ERR_INTERFACE_MISSING;
    }
    return SendDoAction(*param.actionManager, record);
}

Status ScanDrive(EngineContext& context, ParamStartScan& param) {
    if (const Status status = context.Open(RequestContextOptions(*param.control)); Failed(status)) {
        LOG_ERROR << "<boot scan handler> failed to initialize KORA!!, err: " << status;
        return status;
    }
    param.engineContext = context.Handle();

    BootScanDiskRecord disk{.drive = param.item->boot};
    if (const Status status = PrepareScanData(param, disk); Failed(status)) {
        LOG_ERROR << "<boot scan handler> failed to prepare scan data!!, err: " << status;
        return status;
    }

    // The request holds pointers into `disk`, which has to live until the call returns. The
    // returned status tells whether the call worked, and what was found comes separately in
    // `verdict`.
    const KoraBootScanRequest request{context.Handle(), disk.sector.data(), disk.sector.size(), &disk.result};
    Status verdict{};
    if (const Status status = param.engine->CallFunc(CMD_KORA_ENG_SCAN_BOOT_SECTOR, &request, &verdict);
        Failed(status)) {
        LOG_ERROR << "<boot scan handler> failed to do boot scan by KORA!!, err: " << status;
        return status;
    }

    // For an infected sector the item's status tells how the report to the action manager went,
    // while the caller gets the verdict.
    param.item->status = CleanBootSector(param, disk, verdict);
    LOG_TRACE << "scan boot sector of drive[" << disk.drive.driveNumber << "], result = " << verdict;
    // An error in place of a verdict leaves the sector unscanned, too.
    return verdict == OXEL_KORA_SKIPPED ? OXEL_SUCCESS : verdict;
}

}  // namespace

Status BootScanHandler::StartScan(ParamStartScan& param) {
    const ScanData& item = *param.item;
    // The label is a temporary that lasts until the end of this statement, so its pointer holds
    // for the call. The item's whole share of the progress is reported before the checks, so a
    // refused drive does not leave the count short.
    ScanManager::ReportScanProgress(*param.control, {.currentObject = LabelOf(item.boot).c_str(),
                                                     .uProgressIncrement = item.progressUpperBound,
                                                     .uProgressUpperBound = item.progressUpperBound,
                                                     .task = &param.Task(),
                                                     .uiScanState = ScanState::BootSector});
    // A drive that does not fit is turned away before a context is opened or a sector is read.
    if (!FlagFitsDrive(item.boot)) {
        LOG_ERROR << "<boot scan handler> drive[" << item.boot.driveNumber << "] does not fit the partitioned flag "
                  << item.boot.isPartitioned << ", the item is refused";
        return OXEL_INVALID_PARAM;
    }
    if (!IsAcquired(param.engine)) {
        return OXEL_ERR_INTERFACE_MISSING;
    }

    EngineContext context(param.engine, PROFILE);
    // ScanDrive runs while the arguments are evaluated, so the context is closed after the scan,
    // whether or not that worked.
    return CloseItemContext(context, ScanDrive(context, param), "<boot scan handler> failed to DeInitKORA!!, err: ");
}

}  // namespace oxel
