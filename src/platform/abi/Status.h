// The result of every call across the module boundary, and the names of its values.
#pragma once

#include <cstdint>

namespace oxel {

/// The top four bits grade a result (2 success, 6 warning, A stop or information, E error); bits 16 to 23 name its
/// family. A record that a peer has not filled holds `Status{}`, which counts as a success.
enum class [[nodiscard]] Status : std::uint32_t{};

[[nodiscard]] constexpr bool Failed(Status status) noexcept {
    return static_cast<std::int32_t>(status) < 0;
}

[[nodiscard]] constexpr bool Succeeded(Status status) noexcept {
    return !Failed(status);
}

/// Carries a Windows error code as a status.
constexpr Status StatusFromWin32(std::uint32_t error) noexcept {
    return Status{0xE0F00000 | (error & 0xFFFF)};
}

// The platform and its arguments.
inline constexpr Status OXEL_SUCCESS{0x20FF0000};
inline constexpr Status OXEL_SUCCESS_ALREADY_EXISTS{0x20FF000E};  ///< Also "yes, it is listed".
inline constexpr Status OXEL_NOTIFY_NOT_HANDLED{0x60FF0013};
inline constexpr Status OXEL_ERR_FAIL{0xE0FF0001};
inline constexpr Status OXEL_ERR_UNSUPPORTED_COMMAND{0xE0FF0002};
inline constexpr Status OXEL_ERR_INIT_FAILED{0xE0FF0005};    ///< Something that had to be set up first is not.
inline constexpr Status OXEL_ERR_UNINIT_FAILED{0xE0FF0006};  ///< No host at unloading.
inline constexpr Status OXEL_INVALID_PARAM{0xE0FF0007};
inline constexpr Status OXEL_ERR_OPEN_FAILED{0xE0FF0008};
inline constexpr Status OXEL_ERR_READ_FAILED{0xE0FF0009};
inline constexpr Status OXEL_ERR_QUERY_FAILED{0xE0FF000A};
inline constexpr Status OXEL_ERR_ACCESS_FAILED{0xE0FF000B};  ///< The object cannot be measured, opened or scanned.
inline constexpr Status OXEL_ERR_MODIFY_FAILED{0xE0FF000C};
inline constexpr Status OXEL_ERR_INTERFACE_NOT_READY{0xE0FF000D};
inline constexpr Status OXEL_ERR_NOT_FOUND{0xE0FF000F};
inline constexpr Status OXEL_ERR_INTERFACE_MISSING{0xE0FF0010};
inline constexpr Status OXEL_ERR_FILE_UNREADABLE{0xE0FF0012};
inline constexpr Status OXEL_ERR_CREATE_EVENT_FAILED{0xE0FF0013};
inline constexpr Status OXEL_ERR_NOT_CLEANED_IN_PLACE{0xE0FF0016};  ///< Of an archive member.
inline constexpr Status OXEL_ERR_SIBLING_NOT_READY{0xE0FF0031};
inline constexpr Status OXEL_ERR_QUEUE_DISABLED{0xE0FF0033};
inline constexpr Status OXEL_ERR_QUEUE_FULL{0xE0FF0036};
inline constexpr Status OXEL_ERR_SCAN_LEVEL_ZERO{0xE0FF1001};  ///< The engine wants nothing scanned in this context.

// The scan manager.
inline constexpr Status OXEL_MANUAL_SCAN_STOPPED{0x20180015};  ///< Not negative: test for it before success.
inline constexpr Status OXEL_ACCESS_ALLOWED{0x20180018};
inline constexpr Status OXEL_RESCAN_AFTER_CLEAN{0x20180020};
inline constexpr Status OXEL_DETECTION_DEDUPLICATED{0x20180022};
inline constexpr Status OXEL_OFFLINE_FILE_SKIPPED{0x60180008};
inline constexpr Status OXEL_SCAN_QUIETLY_ENDED{0xA0180001};  ///< Negative, but not worth a log line.
inline constexpr Status OXEL_ERR_SCAN_MANAGER_INIT{0xE0180008};
inline constexpr Status OXEL_ERR_BAD_TRACKING_ID{0xE018000A};  ///< Unknown, empty or already registered.
inline constexpr Status OXEL_ERR_READ_SECTOR{0xE018000B};
inline constexpr Status OXEL_ERR_WRITE_SECTOR{0xE018000C};
inline constexpr Status OXEL_ERR_SECTOR_NOT_CLEANABLE{0xE018000E};
inline constexpr Status OXEL_ERR_NO_SCAN_HANDLER{0xE0180011};
inline constexpr Status OXEL_ERR_SCAN_ALREADY_STOPPED{0xE0180013};
inline constexpr Status OXEL_ACCESS_BLOCKED{0xE0180018};
inline constexpr Status OXEL_ERR_CLEAN_INCOMPLETE{0xE018001A};
inline constexpr Status OXEL_ERR_NO_IMAGE_PATH{0xE018001B};

// The utility library and enumerations.
inline constexpr Status OXEL_ENUM_STOP{0x60190001};  ///< Ends a walk. Not negative: test for it before success.
inline constexpr Status OXEL_SNAKE_SCAN_STOPPED = OXEL_ENUM_STOP;
inline constexpr Status OXEL_ERR_CREATE_DATABASE{0xE0190008};
inline constexpr Status OXEL_ERR_WIDE_TO_NARROW{0xE0190009};
inline constexpr Status OXEL_ERR_NARROW_TO_WIDE{0xE019000A};
inline constexpr Status OXEL_ERR_OUT_OF_MEMORY{0xE0190016};
inline constexpr Status OXEL_ENUM_SKIP_FOLDER{0xE0190018};

// The virus-scan engine. Its other errors stand in the table that maps its return codes.
inline constexpr Status OXEL_KORA_NO_VIRUS{0x200F0000};
inline constexpr Status OXEL_KORA_CLEANED{0x200F0001};
inline constexpr Status OXEL_SKIP_EXCLUDED{0x200F0002};
inline constexpr Status OXEL_SKIP_REMOTE_DRIVE{0x200F0003};
inline constexpr Status OXEL_SKIP_BY_ATTRIBUTE{0x200F0004};  ///< Also a folder.
inline constexpr Status OXEL_KORA_VIRUS_FOUND{0x200F0032};
inline constexpr Status OXEL_KORA_BREAK_ERR{0xA00F0001};  ///< The engine was stopped.
inline constexpr Status OXEL_KORA_SKIPPED{0xA00F0002};    ///< Negative, though it is a success.
inline constexpr Status OXEL_KORA_PARAM_ERR{0xE00F0007};
inline constexpr Status OXEL_KORA_READ_ERR{0xE00F0008};
inline constexpr Status OXEL_KORA_ACCESS_ERR{0xE00F000A};  ///< The scan may be deferred.
inline constexpr Status OXEL_KORA_WRITE_ERR{0xE00F000B};
inline constexpr Status OXEL_KORA_NO_MEMORY{0xE00F0011};
inline constexpr Status OXEL_SKYQ_QUERY_ERROR{0xE00F0013};
inline constexpr Status OXEL_KORA_OPEN_ERR{0xE00F0015};
inline constexpr Status OXEL_KORA_NOT_SUPPORTED{0xE00F0016};
inline constexpr Status OXEL_KORA_PASSWORD_PROTECTED{0xE00F0017};
inline constexpr Status OXEL_KORA_MEMBER_NOT_CLEANABLE{0xE00F0022};

// The database layer.
inline constexpr Status OXEL_ERR_DB_MULTIPLE_TRANSACTION_NOT_SUPPORT{0xE0130002};
inline constexpr Status OXEL_ERR_DB_CONNECTION_NOT_OPENED{0xE0130004};
inline constexpr Status OXEL_ERR_DB_STATEMENT_NOT_INITIALIZED{0xE0130005};
inline constexpr Status OXEL_ERR_DB_FUNCTION_NOT_SUPPORT{0xE0130006};
inline constexpr Status OXEL_ERR_DB_FIELD_NAME_NOT_EXIST{0xE0130007};
inline constexpr Status OXEL_ERR_DB_MEMORY_NOT_ENOUGH{0xE0130008};
inline constexpr Status OXEL_ERR_DB_INVALID_POINTER_RETURNED{0xE0130009};
inline constexpr Status OXEL_ERR_DB_END_OF_RECORDSET{0xE013000A};

// The cleanup engine.
inline constexpr Status OXEL_RVE_REPAIRED{0x200B0000};
inline constexpr Status OXEL_RVE_CLEANED{0x200B0001};
inline constexpr Status OXEL_RVE_REBOOT_REQUIRED{0x200B0002};
inline constexpr Status OXEL_RVE_CLEAN_TOOL_REQUIRED{0x200B0005};
// A scan that ends with either of these leaves every clean unfinished until the machine restarts.
inline constexpr Status OXEL_RVE_ERR_REBOOT_PENDING_A{0xE00B0050};
inline constexpr Status OXEL_RVE_ERR_REBOOT_PENDING_B{0xE00B005E};

// The verdicts on a policy-enforcement item.
inline constexpr Status OXEL_PEM_ALLOWED{0x20080002};
inline constexpr Status OXEL_PEM_PENDING{0x20080003};
inline constexpr Status OXEL_PEM_UNDECIDED{0xE0080001};
inline constexpr Status OXEL_PEM_DENIED{0xE0080002};
inline constexpr Status OXEL_PEM_REFUSED{0xE0080004};

// Other siblings.
inline constexpr Status OXEL_AMSI_DETECTED{0xE002001D};
inline constexpr Status OXEL_PELO_REBOOT_REQUIRED{0x200C0001};
inline constexpr Status OXEL_DEFER_SCAN_NOT_ADDED{0x602A0001};
inline constexpr Status OXEL_SI_TOO_SMALL_BUFFER{0xE0320003};
inline constexpr Status OXEL_COMMON_CACHE_HIT{0x20350001};
inline constexpr Status OXEL_KRB_REBOOT_REQUIRED{0x20360002};
inline constexpr Status OXEL_KRB_FILE_NOT_SUPPORTED{0xE0360002};
inline constexpr Status OXEL_KRB_NO_VALID_BACKUP{0xE0360003};

}  // namespace oxel
