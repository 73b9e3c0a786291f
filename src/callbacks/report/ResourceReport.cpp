#include "callbacks/report/ResourceReport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "callbacks/report/MessageBlocks.h"
#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ReportMessage.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

namespace field = resource_block;

template <typename Value>
void GetBytes(const OXEL_DataHandleWrapper& source, MessageId id, Value& value) {
    if (std::vector<std::uint8_t> bytes; Succeeded(source.GetBinaryAt(id, bytes)) && !bytes.empty()) {
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(value)));
    }
}

void GetSigners(const OXEL_DataHandleWrapper& source, std::span<SignerSlot> slots) {
    const std::size_t count = std::min<std::size_t>(source.UInt32Or(field::SIGNER_COUNT), slots.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const OXEL_DataHandleWrapper signer = source.DataOrNull(signer_block::ID, i);
        SetFieldText(slots[i].name, signer.WStringOrEmpty(signer_block::NAME));
        slots[i].isValid = signer.Int32Or(signer_block::IS_VALID) != 0;
    }
}

void FormatResourceReport(const OXEL_DataHandleWrapper& report) {
    if (LogHandleIfEnabled(LOG_MODULE_SCAN_MANAGER, LogLevel::Trace) == nullptr) {
        return;
    }
    ResourceBlock block;
    ResourceReport::GetFromMessage(report, block);
    std::string sha1;
    DigestToHex(block.hasSha1 ? block.sha1.data() : nullptr, sha1);
    LOG_TRACE << ViewOrEmpty(block.pwszLocation) << "; " << ViewOrEmpty(block.pwszProcessImagePath) << "; "
              << ViewOrEmpty(block.pwszMemberPath) << "; " << sha1 << "; truefiletype=" << block.fileType
              << "; subFileType=" << block.fileSubtype << "; status=" << block.engineStatus
              << "; attribute=" << block.flags;
}

/// A failed send leaves the reports unsent, for the next callback of the scan.
void SendResourceReport(const EngineCall& call) {
    Flags<ResourceFlag>& flags = call.Record().resource.flags;
    const OXEL_DataHandleWrapper collected(call.Record().message);
    const std::uint32_t count = collected.GetSizeOf(field::ID);
    LOG_TRACE << "==> OXEL_KoraProcessFileCallback::SendResourceReport,Received resource report count: " << count;
    if (flags.Has(ResourceFlag::ReportsSent)) {
        LOG_TRACE << "cancel sending duplicated reports";
        return;
    }

    OXEL_DataHandleWrapper message(MSG_ID_REPORT);
    for (std::uint32_t i = 0; i < count; ++i) {
        const OXEL_DataHandleWrapper report = collected.DataOrNull(field::ID, i);
        FormatResourceReport(report);
        message.PutData(report);
    }

    const ReportMessage report(call.organizer, ReportKind::Notice, REPORT_ID_RESOURCE_REPORT);
    if (const Status status = report.Send(&call.Task(), message); Failed(status)) {
        LOG_ERROR << "Send report failed!!! error=" << status;
    } else {
        flags.Set(ResourceFlag::ReportsSent);
    }
    LOG_TRACE << "<== OXEL_KoraProcessFileCallback::SendResourceReport";
}

void AppendResourceReport(const EngineCall& call) {
    ResourceReport::PutToMessage(call.Record(), {.pwszLocation = call.MasterFile(),
                                                 .pwszMemberPath = call.Path(),
                                                 .fileType = KORA_FILE_TYPE_UNKNOWN,
                                                 .fileSubtype = KORA_FILE_TYPE_UNKNOWN,
                                                 .engineStatus = call.block.m_iStatus});
}

/// Gives the last report the status of the call's block.
void ReadLastResourceReport(const EngineCall& call) {
    OXEL_DataHandleWrapper collected(call.Record().message);
    const std::uint32_t lastIndex = collected.GetSizeOf(field::ID) - 1;

    // A copy of the report, which keeps the block's texts alive once the report is erased.
    OXEL_DataHandleWrapper last = OXEL_DataHandleWrapper::Null();
    if (const Status status = collected.ReadDataAt(field::ID, last, lastIndex); Failed(status)) {
        LOG_ERROR << "read resource report error : " << status;
        return;
    }
    ResourceBlock block;
    ResourceReport::GetFromMessage(last, block);
    std::ignore = collected.Erase(field::ID, lastIndex);

    block.engineStatus = call.block.m_iStatus;
    ResourceReport::PutToMessage(call.Record(), block);
}

}  // namespace

void ResourceReport::WriteFields(OXEL_DataHandleWrapper& target, const ResourceBlock& block) {
    target.PutUInt32(field::DEVICE_TYPE, block.deviceType);
    target.PutUInt32(field::TYPE, block.nType);
    target.PutUInt32(field::FLAGS, block.flags.Bits());
    PutTextIfSet(target, field::LOCATION, block.pwszLocation);
    PutTextIfSet(target, field::PROCESS_IMAGE_PATH, block.pwszProcessImagePath);
    PutTextIfSet(target, field::MEMBER_PATH, block.pwszMemberPath);
    target.PutInt32(field::HAS_SHA1, block.hasSha1);
    PutBytes(target, field::SHA1, block.sha1);
    PutBytes(target, field::FILE_TYPE, block.fileType);
    PutBytes(target, field::FILE_SUBTYPE, block.fileSubtype);
    target.PutInt32(field::ENGINE_STATUS, block.engineStatus);
    target.PutInt32(field::HAS_MD5, block.hasMd5);
    PutBytes(target, field::MD5, block.md5);
    target.PutInt32(field::HAS_SHA256, block.hasSha256);
    PutBytes(target, field::SHA256, block.sha256);
    PutBytes(target, field::FILE_SIZE, block.fileSize);
    PutSigners(target, field::SIGNER_COUNT, UsedSlots(block.signers));
    target.PutUInt32(field::OBJECT_PROCESS_ID, block.nObjectProcessId);
}

void ResourceReport::GetFromMessage(const OXEL_DataHandleWrapper& source, ResourceBlock& block) {
    block.deviceType = DeviceType{source.UInt32Or(field::DEVICE_TYPE)};
    block.nType = ResourceType{source.UInt32Or(field::TYPE)};
    block.flags = Flags<ResourceFlag>::FromBits(source.UInt32Or(field::FLAGS));
    std::ignore = source.GetConstWstrAt(field::LOCATION, block.pwszLocation);
    std::ignore = source.GetConstWstrAt(field::PROCESS_IMAGE_PATH, block.pwszProcessImagePath);
    std::ignore = source.GetConstWstrAt(field::MEMBER_PATH, block.pwszMemberPath);
    block.hasSha1 = source.Int32Or(field::HAS_SHA1) != 0;
    GetBytes(source, field::SHA1, block.sha1);
    GetBytes(source, field::FILE_TYPE, block.fileType);
    GetBytes(source, field::FILE_SUBTYPE, block.fileSubtype);
    block.engineStatus = source.Int32Or(field::ENGINE_STATUS);
    block.hasMd5 = source.Int32Or(field::HAS_MD5) != 0;
    GetBytes(source, field::MD5, block.md5);
    block.hasSha256 = source.Int32Or(field::HAS_SHA256) != 0;
    GetBytes(source, field::SHA256, block.sha256);
    GetBytes(source, field::FILE_SIZE, block.fileSize);
    GetSigners(source, block.signers);
    block.nObjectProcessId = source.UInt32Or(field::OBJECT_PROCESS_ID);
}

void ResourceReport::PutToMessage(KoraScanParameter& record, const ResourceBlock& block) {
    OXEL_DataHandleWrapper report = NewBlock(field::ID);
    WriteFields(report, block);
    RecordMessage(record).PutData(report);
}

bool WantsResourceReports(const KoraCallbackData& data) {
    return !data.flags.Has(CallbackFlag::CloudRescanTask) &&
           (data.isFirstScan || data.m_pParamStartScan->control->uiScanFlags.Has(ScanFlag::ReportAllResources));
}

void DescribeScannedFile(const EngineCall& call) {
    ResourceBlock& resource = call.Record().resource;
    resource.fileType = call.block.fileType;
    resource.fileSubtype = call.block.fileSubtype;
    resource.engineStatus = call.block.m_iStatus;
    resource.pwszLocation = call.Path();
}

void ReportScannedFile(const EngineCall& call) {
    ResourceReport::PutToMessage(call.Record(), call.Record().resource);
    SendResourceReport(call);
}

void GetResourceReport(const EngineCall& call) {
    if (!WantsResourceReports(call.data)) {
        return;
    }
    if (ViewOrEmpty(call.Path()).empty() && call.data.memberTypeKnown) {
        LOG_WARNING << "bNoFileName = 1. Set error to last report.";
        ReadLastResourceReport(call);
    } else {
        AppendResourceReport(call);
    }
}

}  // namespace oxel
