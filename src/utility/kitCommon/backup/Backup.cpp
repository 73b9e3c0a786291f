// Declares rand_s; it must come before the first include of <stdlib.h>.
#define _CRT_RAND_S

#include "utility/kitCommon/backup/Backup.h"

#include <optional>

#include "platform/Log.h"
#include "platform/ScopedScanParameter.h"
#include "platform/abi/detection/DetectionMessage.h"
#include "platform/abi/module/TaskRecord.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/config/ConfigHelper.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/backup/AdjustAcl.h"

namespace oxel {
namespace {

constexpr int CREATE_ATTEMPTS = 10;
constexpr std::size_t CHARACTERS_BEFORE_DOT = 7;
constexpr std::size_t CHARACTERS_AFTER_DOT = 3;

/// With a last backslash.
std::optional<WString> QueryBackupFolder(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header) {
    Status helperStatus = OXEL_ERR_FAIL;
    OXEL_ConfigHelper config(organizer, header, ConfigMode::Context, helperStatus);
    if (Failed(helperStatus)) {
        LOG_ERROR << "Init cfgHelper(OXEL_CFG_MGR_SCAN_OPTION) failed: " << helperStatus;
        return std::nullopt;
    }
    WString folder;
    Status queryStatus = OXEL_ERR_FAIL;
    const Status addStatus = config.AddQuery(OXEL_CFG_BACKUP_FOLDER, folder, queryStatus);
    const Status submitStatus = config.Submit();
    if (Failed(addStatus) || Failed(queryStatus) || Failed(submitStatus)) {
        LOG_ERROR << ", asStatus: " << addStatus << ", asQueryStatus: " << queryStatus
                  << ", asSubmitStatus: " << submitStatus;
        return std::nullopt;
    }
    if (folder.empty()) {
        return std::nullopt;  // With a backslash added it would be the root of a drive.
    }
    if (!GetFullEnvVarString(folder, folder, true)) {
        LOG_ERROR << "GetFullEnvVarString fail";
        return std::nullopt;
    }
    return folder.ends_with('\\') ? folder : folder + TEXT('\\');
}

}  // namespace

WString AssignBackupPath(bool backupNeeded, PluginInterfaceOrganizer* organizer, KoraScanParameter& record) {
    if (!backupNeeded) {
        return {};
    }
    const OXEL_DataHandleWrapper message(record.message);
    if (const WStringView assigned = message.WStringOrEmpty(MSG_ID_RECORD_RESERVED_BACKUP_PATH); !assigned.empty()) {
        LOG_TRACE << "Backup path is already exists : " << assigned;
        return {};
    }
    const TaskRecord* request = record.resource.request;
    WString path = request != nullptr ? CreateBackupFile(organizer, request->header) : WString();
    if (path.empty()) {
        return {};
    }
    OXEL_DataHandleWrapper target = RecordMessage(record);
    std::ignore = target.Erase(MSG_ID_RECORD_RESERVED_BACKUP_PATH);  // An empty item would hide the new one.
    target.PutWString(MSG_ID_RECORD_RESERVED_BACKUP_PATH, path);
    return path;
}

void DeleteOrMoveBackupFile(const WString& path) {
    if (path.empty()) {
        return;
    }
    AdjustDirectoryAcl(path, true);
    WIN32_FILE_ATTRIBUTE_DATA file{};
    const bool unused = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file) && file.nFileSizeHigh == 0 &&
                        file.nFileSizeLow == 0;
    if (unused && !DeleteFileW(path.c_str())) {
        LOG_WARNING << "DeleteFile error = " << GetLastError();
        MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
}

WString CreateBackupFile(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header) {
    WString path;
    if (GenerateBackupPath(organizer, header, path)) {
        AdjustDirectoryAcl(path, false);
    }
    return path;
}

bool GenerateBackupPath(PluginInterfaceOrganizer* organizer, const ScanRequestHeader& header, WString& path) {
    const std::optional<WString> folder = QueryBackupFolder(organizer, header);
    if (!folder) {
        return false;
    }
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        path = *folder + MakeRandomBackupName(CHARACTERS_BEFORE_DOT, CHARACTERS_AFTER_DOT);
        const ScopedHandle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            LOG_TRACE << "Generated backup path : " << path;
            return true;
        }
        LOG_WARNING << "CreateFile: " << path << ", error = " << GetLastError();
    }
    path.clear();
    return false;
}

WString MakeRandomBackupName(std::size_t beforeDot, std::size_t afterDot) {
    WString name = TEXT("A");
    AppendRandomChars(name, beforeDot);
    name += '.';
    AppendRandomChars(name, afterDot);
    return name;
}

void AppendRandomChars(WString& text, std::size_t count) {
    constexpr WStringView ALPHABET = TEXT("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (unsigned index = 0; index < count; ++index) {
        unsigned value = 0;
        if (const errno_t error = rand_s(&value)) {
            LOG_WARNING << "rand_s error = " << error;
            value = GetTickCount() + index;
        }
        text += ALPHABET[value % ALPHABET.size()];
    }
}

}  // namespace oxel
