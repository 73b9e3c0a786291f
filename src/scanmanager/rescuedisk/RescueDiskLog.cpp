#include "scanmanager/rescuedisk/RescueDiskLog.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>

#include "platform/Log.h"
#include "platform/abi/services/ConfigKeys.h"
#include "platform/config/ConfigHelper.h"
#include "platform/enumeration/Enumeration.h"
#include "scanmanager/rescuedisk/AdministratorsOnly.h"
#include "scanmanager/rescuedisk/QuarantineReport.h"
#include "scanmanager/rescuedisk/RescueDiskReporting.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/PathVariables.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr const WCHAR* SESSION_FOLDER = TEXT("Session");

/// A session is named after its local time, as "2023-10-5-14-30-0". Numbers that cannot be read count as 0.
std::int64_t SessionTime(const WString& session) {
    std::string name;
    std::ignore = WideToUtf8String(session.c_str(), name);
    const char* at = name.data();
    const char* const end = at + name.size();

    std::tm time{};
    for (int* field : {&time.tm_year, &time.tm_mon, &time.tm_mday, &time.tm_hour, &time.tm_min, &time.tm_sec}) {
        std::uint16_t number = 0;
        at = std::from_chars(at, end, number).ptr;
        *field = number;
        if (at == end || *at++ != '-') {
            break;
        }
    }
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    time.tm_isdst = -1;
    return _mktime64(&time);
}

void SubmitLastSession(PluginInterfaceOrganizer* organizer, const WString& session) {
    Status status = OXEL_ERR_FAIL;
    OXEL_ConfigHelper config(organizer, status);
    if (Succeeded(status) && Succeeded(config.AddSubmit(OXEL_CFG_SCMGR_RESCUE_DISK_LOG_FOLDER, session, status))) {
        std::ignore = config.Submit();
    }
}

}  // namespace

RescueDiskLog& RescueDiskLog::GetInstance() {
    static RescueDiskLog instance;
    return instance;
}

void RescueDiskLog::Reset() {
    RescueDiskLog& instance = GetInstance();
    std::destroy_at(&instance);
    std::construct_at(&instance);
}

Status RescueDiskLog::ParseRescueDiskLog(PluginInterfaceOrganizer* organizer) {
    if (m_hasRun.exchange(true)) {
        LOG_TRACE << "Parse rescue disk log should be called only once upon OXEL_EVENT_ID_PRODUCT_READY!!";
        return OXEL_SUCCESS;
    }
    LOG_TRACE << "Start to parse rescue disk log!!";
    const bool expanded = GetFullEnvVarString(TEXT("%SYSTEMDRIVE%\\QVRescueDisk\\"), m_folder, false);
    LOG_TRACE << "Rescue Disk Path: " << m_folder;
    // Else the folder would be looked for where this process happens to be.
    if (!expanded || !IsFullWindowsPath(m_folder)) {
        LOG_ERROR << "The system drive is not known. Nothing is imported.";
        return OXEL_ERR_FAIL;
    }
    if (GetFileAttributesW(m_folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        LOG_TRACE << "QVRescueDisk path does not exist!";
        return OXEL_SUCCESS;
    }
    // Any user may make the folder on a system drive, and what it names would be quarantined and acted on.
    if (!IsAdministratorsOnly(m_folder)) {
        LOG_ERROR << "The rescue disk folder is not the administrators' alone. Nothing is imported.";
        return OXEL_ERR_ACCESS_FAILED;
    }

    for (const auto kind : {PartitionMappingKind::Windows, PartitionMappingKind::Linux}) {
        if (!IsAdministratorsOnly(m_folder + PartitionMaps::FileName(kind)) ||
            !m_partitions.ParsePartitionMapping(m_folder, kind)) {
            LOG_ERROR << "Fail to parse rescue disk " << (kind == PartitionMappingKind::Windows ? "windows" : "linux")
                      << " partition mapping file: " << PartitionMaps::FileName(kind);
            return OXEL_ERR_FILE_UNREADABLE;
        }
    }
    const Status status = ParseSessions(organizer);
    LOG_TRACE << "Finish to parse rescue disk log!!";
    return status;
}

Status RescueDiskLog::ParseSessions(PluginInterfaceOrganizer* organizer) {
    const WString sessionFolder = m_folder + SESSION_FOLDER + TEXT('\\');
    const Status status =
        BuildEnumFolderRequest(organizer, {.path = sessionFolder.c_str(), .callerValue1 = this}, &EnumLogFolderCB);
    if (Failed(status)) {
        LOG_ERROR << "Fail to enumerate rescue disk session folder: " << sessionFolder << " Error code: " << status;
        return status;
    }
    // Whoever may add to it or take from it could put another session in the place of one that was checked.
    if (!IsAdministratorsOnly(sessionFolder)) {
        LOG_ERROR << "The rescue disk session folder is not the administrators' alone. Nothing is imported.";
        return OXEL_ERR_ACCESS_FAILED;
    }
    // By name, not by time: the stored name of the last session is compared the same way.
    std::ranges::sort(m_newSessions);
    for (const WString& session : m_newSessions) {
        ImportSession(organizer, sessionFolder, session);
    }
    return OXEL_SUCCESS;
}

Status RescueDiskLog::EnumLogFolderCB(EnumRecordType type, const void* record) {
    if (record == nullptr) {
        LOG_WARNING << "RescueDiskLog::EnumLogFolderCB(): no input parameter.";
        return OXEL_SUCCESS;
    }
    if (type != EnumRecordType::Folder) {
        return OXEL_SUCCESS;
    }
    const auto& folder = *static_cast<const EnumFolderRecord*>(record);
    const WStringView path = ViewOrEmpty(folder.path);
    const std::size_t separator = path.rfind(TEXT('\\'));
    if (separator == WStringView::npos) {
        LOG_ERROR << "RescueDiskLog::EnumLogFolderCB(): parameter pInput invalid.";
        return OXEL_INVALID_PARAM;
    }
    // An enumeration may begin with the folder itself. Stored as the last session, its name would hide all later ones.
    const WStringView session = path.substr(separator + 1);
    if (session != SESSION_FOLDER && session > g_cSCMGSystemConfig.GetRescueDiskLogFolder()) {
        static_cast<RescueDiskLog*>(folder.callerValue1)->m_newSessions.emplace_back(session);
    }
    return OXEL_SUCCESS;
}

void RescueDiskLog::ImportSession(PluginInterfaceOrganizer* organizer, const WString& sessionFolder,
                                  const WString& session) const {
    // Kept as the last session, the name of one that is refused would hide the sessions after it.
    const WString reportPath = sessionFolder + session + TEXT("\\quarantine_report.xml");
    if (!IsAdministratorsOnly(sessionFolder + session) || !IsAdministratorsOnly(reportPath)) {
        LOG_ERROR << "The rescue disk session is not the administrators' alone, and is not imported: " << session;
        return;
    }
    // First, so that a report that cannot be read is not tried again at every start.
    SubmitLastSession(organizer, session);

    const auto report = [organizer](RescueDiskEntry& entry) { std::ignore = ReportEntry(organizer, entry); };
    if (!ParseDetectionReport(reportPath, SessionTime(session), m_partitions, report)) {
        LOG_WARNING << "Fail to parse rescue disk detection report: " << reportPath;
    }
}

}  // namespace oxel
