#include "callbacks/archive/ResultBlocks.h"

#include <string>

#include "callbacks/report/MessageBlocks.h"
#include "platform/FixedText.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/module/TaskRecord.h"
#include "utility/kitCommon/Guid.h"

namespace oxel {
namespace {

using Block = OXEL_DataHandleWrapper;

constexpr std::uint32_t NOT_KNOWN = 0xFFFFFFFF;

enum class MemberFlag : std::uint32_t {
    AggressiveOrdinary = 0x1,
    AggressiveTask = 0x2,
    InArchive = 0x4,
    OnRemoteDrive = 0x10,
};

enum class PresentHash : std::uint32_t {
    Sha1 = 0x1,
    Md5 = 0x2,
    Sha256 = 0x4,
    DefListSha1 = 0x8,
};

struct SizedDetectionInfo {
    std::uint32_t size = sizeof(DetectionInfo);
    DetectionInfo info;
    std::uint8_t reserved[28] = {};
};
static_assert(sizeof(SizedDetectionInfo) == 80);

std::uint32_t SeverityOf(ThreatType type) {
    switch (type) {
        case ThreatType::Virus:
        case ThreatType::Spyware:
        case ThreatType::Trojan:
            return 10;
        case ThreatType::Other:
            return 7;
        case ThreatType::Packer:
        case ThreatType::Generic:
            return 5;
        default:
            return 0;
    }
}

std::uint32_t FlagsOf(const KoraScanParameter& member) {
    Flags<MemberFlag> flags = MemberFlag::InArchive;
    if (member.flag.Has(RecordFlag::AggressiveTask)) {
        flags.Set(MemberFlag::AggressiveTask);
    } else if (member.flag.Has(RecordFlag::AggressiveOrdinary)) {
        flags.Set(MemberFlag::AggressiveOrdinary);
    }
    flags.Set(MemberFlag::OnRemoteDrive, member.resource.deviceType == DeviceType::RemoteDrive);
    return flags.Bits();
}

std::string RequestIdOf(const TaskRecord& request) {
    std::string id(request.message.StringOrEmpty(MSG_ID_REQUEST_ID));
    if (id.empty()) {
        CreateGuidStringA(id);
    }
    return id.substr(0, GUID_TEXT_SIZE - 1);
}

Block ProcessBlock(const ProcessChainRecord& process) {
    namespace field = process_block;
    Block block = NewBlock(field::ID);
    block.PutUInt32(field::PROCESS_ID, process.processId);
    block.PutUInt32(field::FLAGS, process.flags);
    block.PutUInt32(field::PARENT_PROCESS_ID, process.parentProcessId);
    block.PutUInt32(field::SESSION_ID, process.sessionId);
    block.PutUInt32(field::FILE_TYPE, process.fileType);
    block.PutUInt32(field::FILE_SUBTYPE, process.fileSubtype);
    PutBytes(block, field::LAUNCH_TIME, process.launchTime);
    PutBytes(block, field::LOGON_ID, process.logonId);
    block.PutWString(field::IMAGE_PATH, FieldText(process.imagePath));
    block.PutWString(field::IMAGE_NAME, FieldText(process.imageName));
    block.PutWString(field::COMMAND_LINE, FieldText(process.commandLine));
    block.PutWString(field::USER_NAME, FieldText(process.userName));
    block.PutWString(field::USER_DOMAIN, FieldText(process.userDomain));
    block.PutInt32(field::INTEGRITY_LEVEL, process.integrityLevel);
    PutBytes(block, field::MD5, process.md5);
    PutBytes(block, field::SHA1, process.sha1);
    PutBytes(block, field::SHA256, process.sha256);
    PutSigners(block, field::ITEM_COUNT, process.signers);
    PutBytes(block, field::IMAGE_SIZE, process.imageSize);
    PutBytes(block, field::IMAGE_CREATION_TIME, process.imageCreationTime);
    PutBytes(block, field::IMAGE_MODIFICATION_TIME, process.imageModificationTime);
    return block;
}

Block ProcessChainBlock(const KoraScanParameter& archive) {
    std::span<const ProcessChainRecord> chain;
    if (archive.processChain != nullptr) {
        chain = *archive.processChain;
    }
    Block block = NewBlock(process_block::CHAIN_ID);
    block.PutUInt32(process_block::ITEM_COUNT, static_cast<std::uint32_t>(chain.size()));
    for (const ProcessChainRecord& process : chain) {
        block.PutData(ProcessBlock(process));
    }
    return block;
}

// The runs of fields that the two forms share, in their order.

void PutOrigin(Block& block, std::uint32_t version, ThreatType type, const KoraScanParameter& member) {
    block.PutUInt32(member_block::LAYOUT_VERSION, version);
    block.PutString(MSG_ID_REQUEST_ID, RequestIdOf(*member.resource.request));
    block.PutUInt32(member_block::SEVERITY, SeverityOf(type));
    PutBytes(block, process_block::SHA1, member.resource.sha1);
    PutBytes(block, member_block::DETECTION_INFO, SizedDetectionInfo{.info = member.raw_result.detection_info});
}

void PutFileTimes(Block& block, const KoraScanParameter& member) {
    PutBytes(block, member_block::CREATION_TIME, member.tFileCreationTime);
    PutBytes(block, member_block::MODIFICATION_TIME, member.tFileModificationTime);
    PutBytes(block, member_block::MODIFICATION_TIME_IN_MS, member.ullFileModificationTimeInMS);
}

void PutOtherHashes(Block& block, const KoraScanParameter& member) {
    PutBytes(block, process_block::MD5, member.resource.md5);
    PutBytes(block, process_block::SHA256, member.resource.sha256);

    Flags<PresentHash> present;
    present.Set(PresentHash::Sha1, member.resource.hasSha1);
    present.Set(PresentHash::Md5, member.resource.hasMd5);
    present.Set(PresentHash::Sha256, member.resource.hasSha256);
    present.Set(PresentHash::DefListSha1, member.szDefListSha1 != Sha1Digest{});
    block.PutUInt32(member_block::HASHES_PRESENT, present.Bits());
}

/// A member is no process, so the fields that would describe one are left blank.
void PutAccess(Block& block, const KoraScanParameter& archive, const KoraScanParameter& member) {
    block.PutData(ProcessChainBlock(archive));
    PutBytes(block, process_block::LAUNCH_TIME, std::uint64_t{0});
    block.PutUInt32(process_block::FILE_TYPE, member.resource.fileType);
    block.PutUInt32(process_block::FILE_SUBTYPE, member.resource.fileSubtype);
    PutSigners(block, process_block::ITEM_COUNT, UsedSlots(archive.resource.signers));
    block.PutUInt32(process_block::PARENT_PROCESS_ID, 0);
    block.PutWString(process_block::COMMAND_LINE, WStringView());
    block.PutUInt32(process_block::SESSION_ID, NOT_KNOWN);
    block.PutWString(process_block::USER_DOMAIN, WStringView());
    block.PutWString(process_block::USER_NAME, WStringView());
    PutBytes(block, process_block::LOGON_ID, std::uint64_t{0});
    block.PutUInt32(member_block::EVENT_ID, member.eventId);
    block.PutInt32(member_block::REMOTE_ACCESS, member.remoteAccess);
}

void PutTail(Block& block, const ArchiveMember& remembered, const KoraScanParameter& member) {
    block.PutInt32(member_block::DETECTION_LEVEL, remembered.detectionLevel);
    block.PutString(member_block::CORRELATION_ID, FieldText(member.correlationId));
    PutBytes(block, member_block::FILE_SIZE, std::uint64_t{0});
}

}  // namespace

Block ConvertResultRecordV16(const DetectionRecord& archive, const KoraScanParameter& member) {
    namespace field = member_block;
    const ArchiveMember& remembered = archive.member;

    Block block = NewBlock(field::ID, field::VERSION);
    PutBytes(block, field::TIME, _time64(nullptr));
    block.PutUInt32(field::THREAT_TYPE, remembered.threat.type);
    block.PutWString(ID_DATA_THREAT_NAME, FieldText(remembered.threat.wszName));
    PutTextIfSet(block, ID_DATA_FILE_PATH, member.resource.pwszLocation);
    block.PutInt32(field::ACTION, member.result.nAction);
    block.PutInt32(field::ACTION_RESULT, member.result.nActionResult);
    block.PutWString(field::MEMBER_PATH, remembered.path);
    block.PutInt32(field::PREVIOUS_ACTION_RESULT, member.result.nPreviousActionResult);
    block.PutUInt32(field::COUNT, 1);
    PutTextIfSet(block, field::USER_DOMAIN, archive.pwszDomain);
    PutTextIfSet(block, field::USER_ACCOUNT, archive.pwszAccount);

    PutOrigin(block, field::VERSION, remembered.threat.type, member);
    block.PutUInt32(process_block::FLAGS, FlagsOf(member));
    PutFileTimes(block, member);
    block.PutUInt32(field::CONFIDENCE, 0);
    block.PutUInt32(field::MOLT_LEVEL, MoltLevelOf(remembered.threat.type));
    PutBytes(block, field::DEF_LIST_SHA1, member.szDefListSha1);
    PutOtherHashes(block, member);
    block.PutUInt32(field::RULE_ID, 0);
    block.PutUInt32(field::RULE_VERSION, NOT_KNOWN);
    PutAccess(block, archive, member);
    for (const WString& name : remembered.layerNames) {
        block.PutWString(field::LAYER_NAME, name);
    }
    PutTail(block, remembered, member);
    return block;
}

Block ConvertResultRecordV15(const DetectionRecord& archive, const KoraScanParameter& member) {
    namespace field = spyware_member_block;
    const ArchiveMember& remembered = archive.member;

    // How the action manager expects a spyware file to be described.
    constexpr std::pair<MessageId, std::int32_t> FIXED_FIELDS[] = {
        {field::SCANNER_ID, 10},  {field::ITEM_KIND, 2},  {field::THREAT_CLASS, 20},
        {field::RISK_LEVEL, 100}, {field::ITEM_FLAGS, 0},
    };

    Block block = NewBlock(field::ID, field::VERSION);
    PutBytes(block, member_block::TIME, _time64(nullptr));
    block.PutInt32(field::CATEGORY, 0);
    block.PutWString(field::THREAT_NAME, FieldText(remembered.threat.wszName));
    block.PutWString(field::MEMBER_PATH, remembered.path);
    PutTextIfSet(block, field::ARCHIVE_PATH, member.resource.pwszLocation);
    for (const auto& [id, value] : FIXED_FIELDS) {
        block.PutInt32(id, value);
    }
    block.PutInt32(member_block::ACTION, member.result.nAction);
    block.PutInt32(member_block::ACTION_RESULT, member.result.nActionResult);
    block.PutInt32(field::PREVIOUS_ACTION_RESULT, member.result.nPreviousActionResult);
    block.PutUInt32(field::COUNT, 1);
    PutTextIfSet(block, field::USER_DOMAIN, archive.pwszDomain);
    PutTextIfSet(block, field::USER_ACCOUNT, archive.pwszAccount);
    block.PutWString(field::ITEM_NAME, remembered.path);

    PutOrigin(block, field::VERSION, ThreatType::Spyware, member);
    PutFileTimes(block, member);
    block.PutUInt32(process_block::FLAGS, FlagsOf(member));
    PutOtherHashes(block, member);
    PutAccess(block, archive, member);
    PutTail(block, remembered, member);
    return block;
}

}  // namespace oxel
