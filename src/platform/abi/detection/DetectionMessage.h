// The fields of a detection record's message, and of the reports that the engine callbacks send.
#pragma once

#include <cstdint>

#include "platform/abi/DataHandle.h"

namespace oxel {

// ---- The record's own texts, all wide ----

inline constexpr MessageId MSG_ID_RECORD_LOCATION = 1;
inline constexpr MessageId MSG_ID_RECORD_PROCESS_IMAGE_PATH = 2;
inline constexpr MessageId MSG_ID_RECORD_BACKUP_PATH = 3;  ///< The backup that the engine made.
inline constexpr MessageId MSG_ID_RECORD_DOMAIN = 4;
inline constexpr MessageId MSG_ID_RECORD_ACCOUNT = 5;
inline constexpr MessageId MSG_ID_RECORD_MEMBER_PATH = 6;
inline constexpr MessageId MSG_ID_RECORD_RESERVED_BACKUP_PATH = 7;  ///< An empty file for the action's backup.
inline constexpr MessageId MSG_ID_ENGINE_DETAIL = 0xF0006;          ///< Passed on from the engine.
inline constexpr MessageId MSG_ID_MINOR_TYPES = 134086;             ///< Each followed by ";".

// A scan that is to take no action answers in its request's message, with ID_DATA_THREAT_NAME, the minor types and:
inline constexpr MessageId MSG_ID_THREAT_TYPE_NAME = 134085;  ///< Wide text.
inline constexpr MessageId MSG_ID_SUGGESTED_ACTION = 134087;  ///< Signed: an ActionCode.

// ---- Blocks. Each begins with its version ----

/// A signer, nested in a resource report, a member result or a process.
namespace signer_block {
inline constexpr MessageId ID = 0x1A0006;
inline constexpr MessageId NAME = 133789;
inline constexpr MessageId IS_VALID = 0x1A0007;
}  // namespace signer_block

/// The report whose message holds the resource blocks of one scanned file.
inline constexpr std::uint32_t REPORT_ID_RESOURCE_REPORT = 0x30026012;

/// A ResourceBlock. Kept in the record's message until the reports are sent.
namespace resource_block {
inline constexpr MessageId ID = 0x10028;
inline constexpr MessageId DEVICE_TYPE = 1;
inline constexpr MessageId TYPE = 2;
inline constexpr MessageId FLAGS = 3;
inline constexpr MessageId LOCATION = 4;
inline constexpr MessageId PROCESS_IMAGE_PATH = 5;
inline constexpr MessageId MEMBER_PATH = 6;
inline constexpr MessageId HAS_SHA1 = 7;
inline constexpr MessageId SHA1 = 8;
inline constexpr MessageId FILE_TYPE = 9;       ///< 2 bytes.
inline constexpr MessageId FILE_SUBTYPE = 10;   ///< 2 bytes.
inline constexpr MessageId ENGINE_STATUS = 11;  ///< Signed: a KoraCode.
inline constexpr MessageId HAS_MD5 = 12;
inline constexpr MessageId MD5 = 13;
inline constexpr MessageId HAS_SHA256 = 14;
inline constexpr MessageId SHA256 = 15;
inline constexpr MessageId FILE_SIZE = 16;  ///< 8 bytes.
inline constexpr MessageId SIGNER_COUNT = 17;
inline constexpr MessageId OBJECT_PROCESS_ID = 18;
}  // namespace resource_block

/// The report of a file that a real-time scan found clean.
inline constexpr std::uint32_t REPORT_ID_RT_FILE_CLEAN = 0x30026005;

namespace clean_file_block {
inline constexpr MessageId ID = 0x1013B;
inline constexpr MessageId TIME = 1;  ///< 8 bytes.
inline constexpr MessageId PATH = 2;
}  // namespace clean_file_block

/// The outcome for one archive member, in the message of the archive's record. Also holds ID_DATA_THREAT_NAME,
/// ID_DATA_FILE_PATH (the archive), MSG_ID_REQUEST_ID, and the ids of process_block that describe a file.
namespace member_block {
inline constexpr MessageId ID = 0x1012E;
inline constexpr std::uint32_t VERSION = 16;
inline constexpr MessageId MEMBER_PATH = 1;
inline constexpr MessageId PREVIOUS_ACTION_RESULT = 3;
inline constexpr MessageId COUNT = 4;
inline constexpr MessageId USER_DOMAIN = 5;
inline constexpr MessageId USER_ACCOUNT = 6;
inline constexpr MessageId THREAT_TYPE = 134074;
inline constexpr MessageId CONFIDENCE = 134088;
inline constexpr MessageId MOLT_LEVEL = 134089;
inline constexpr MessageId DEF_LIST_SHA1 = 134090;
inline constexpr MessageId RULE_ID = 0x120001;
inline constexpr MessageId RULE_VERSION = 0x120003;
inline constexpr MessageId LAYER_NAME = 134223;  ///< One for each layer, outermost first.

// These are in the spyware block too.
inline constexpr MessageId TIME = 133733;
inline constexpr MessageId ACTION = 133076;
inline constexpr MessageId ACTION_RESULT = 134080;
inline constexpr MessageId LAYOUT_VERSION = 133694;
inline constexpr MessageId SEVERITY = 134082;
inline constexpr MessageId DETECTION_INFO = 131973;
inline constexpr MessageId CREATION_TIME = 133923;
inline constexpr MessageId MODIFICATION_TIME = 133924;
inline constexpr MessageId MODIFICATION_TIME_IN_MS = 133970;
inline constexpr MessageId HASHES_PRESENT = 134091;
inline constexpr MessageId EVENT_ID = 134092;
inline constexpr MessageId REMOTE_ACCESS = 134093;
inline constexpr MessageId DETECTION_LEVEL = 134094;
inline constexpr MessageId CORRELATION_ID = 134095;
inline constexpr MessageId FILE_SIZE = 131678;
}  // namespace member_block

/// Takes the place of the member block when the member is spyware.
namespace spyware_member_block {
inline constexpr MessageId ID = 0x1012F;
inline constexpr std::uint32_t VERSION = 15;
inline constexpr MessageId COUNT = 1;
inline constexpr MessageId USER_DOMAIN = 2;
inline constexpr MessageId USER_ACCOUNT = 3;
inline constexpr MessageId CATEGORY = 134076;
inline constexpr MessageId THREAT_NAME = 133767;
inline constexpr MessageId MEMBER_PATH = 134274;
inline constexpr MessageId ARCHIVE_PATH = 134275;
inline constexpr MessageId SCANNER_ID = 134279;
inline constexpr MessageId ITEM_KIND = 134280;
inline constexpr MessageId THREAT_CLASS = 134281;
inline constexpr MessageId RISK_LEVEL = 134283;
inline constexpr MessageId ITEM_FLAGS = 134282;
inline constexpr MessageId PREVIOUS_ACTION_RESULT = 134083;
inline constexpr MessageId ITEM_NAME = 134284;
}  // namespace spyware_member_block

/// A ProcessChainRecord; a block CHAIN_ID holds an ITEM_COUNT and that many of them.
namespace process_block {
inline constexpr MessageId CHAIN_ID = 0x1A0008;
inline constexpr MessageId ID = 0x1A0002;
inline constexpr MessageId ITEM_COUNT = 133688;  ///< Of the processes or signers that follow.
inline constexpr MessageId PROCESS_ID = 133782;
inline constexpr MessageId FLAGS = 133780;
inline constexpr MessageId PARENT_PROCESS_ID = 133728;
inline constexpr MessageId SESSION_ID = 0x1A0003;
inline constexpr MessageId FILE_TYPE = 133072;
inline constexpr MessageId FILE_SUBTYPE = 133711;
inline constexpr MessageId LAUNCH_TIME = 133967;
inline constexpr MessageId LOGON_ID = 0x1A0004;
inline constexpr MessageId IMAGE_PATH = 133729;
inline constexpr MessageId IMAGE_NAME = 133784;
inline constexpr MessageId COMMAND_LINE = 0x1A0005;
inline constexpr MessageId USER_NAME = 133717;
inline constexpr MessageId USER_DOMAIN = 133895;
inline constexpr MessageId INTEGRITY_LEVEL = 132872;
inline constexpr MessageId MD5 = 131675;
inline constexpr MessageId SHA1 = 131674;
inline constexpr MessageId SHA256 = 131677;
inline constexpr MessageId IMAGE_SIZE = 0x1A0009;
inline constexpr MessageId IMAGE_CREATION_TIME = 0x1A000A;
inline constexpr MessageId IMAGE_MODIFICATION_TIME = 0x1A000B;
}  // namespace process_block

}  // namespace oxel
