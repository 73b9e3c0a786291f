#include "scanmanager/filters/RealtimeFilters.h"

#include <algorithm>

#include "platform/Log.h"
#include "scanmanager/filters/PathServices.h"
#include "scanmanager/settings/ScanOption.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr uint32_t DRIVE_COLON_INDEX = 1;

ExclusionKind LastMatchingExclusion(WStringView path) {
    ExclusionKind kind = ExclusionKind::None;
    const auto note = [&](bool hit, ExclusionKind list) {
        if (hit) {
            LOG_TRACE << path << " hit real-time scan " << ExclusionName(list) << " exclusion.";
            kind = list;
        }
    };
    const auto option = ReadRealtimeScanOption();
    note(option->exclusions.HasFolderOf(path), ExclusionKind::Folder);
    note(option->exclusions.HasFile(path), ExclusionKind::File);
    note(option->exclusions.HasExtensionOf(path), ExclusionKind::Extension);
    return kind;
}

Status SkipRemoteFile(const RawEvent& event, const char* executeRule) {
    LOG_TRACE << "Skip scanning " << event.path
              << " on remote drive due to OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN is 0."
              << " and OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN_FILE_EXECUTE is " << executeRule;
    return OXEL_SKIP_REMOTE_DRIVE;
}

Status CheckExecuteAccess(const RawEvent& event, const FileAccessFlags& access) {
    LOG_TRACE << "Remote file " << event.path << " ulDesiredAccess=" << event.ulDesiredAccess
              << " ulShareAccess=" << event.ulShareAccess << " bRead=" << (access.read != 0)
              << " bWrite=" << (access.write != 0) << " bExec=" << (access.execute != 0)
              << " bDelete=" << (access.remove != 0);
    return access.execute != 0 ? OXEL_SUCCESS
                               : SkipRemoteFile(event, "1. and file does not have FILE_EXECUTE access right.");
}

}  // namespace

Status IsRealtimeScanExcluded(const WCHAR* path, ExclusionKind* kind) {
    if (path == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    WStringView subject = path;
    WString volumePath;
    if (IsVolumeDevicePath(subject)) {
        volumePath = subject;
        ConvertDevicePathToVolumePath(volumePath);
        subject = volumePath;
    }
    const ExclusionKind match = LastMatchingExclusion(subject);
    if (kind != nullptr) {
        *kind = match;
    }
    return match != ExclusionKind::None ? OXEL_SKIP_EXCLUDED : OXEL_SUCCESS;
}

Status CheckRemoteDriveScan(const RemoteDriveQuery* query) {
    if (query == nullptr || query->event == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const RawEvent& event = *query->event;
    if (event.deviceType != DeviceType::RemoteDrive) {
        return OXEL_SUCCESS;
    }
    const auto option = ReadRealtimeScanOption();
    if (option->scanNetworkDrive) {
        return OXEL_SUCCESS;
    }
    if (!option->scanNetworkDriveOnExecute || event.accessType != AccessType::Open) {
        return SkipRemoteFile(event, "0.");
    }
    return query->access != nullptr ? CheckExecuteAccess(event, *query->access) : OXEL_INVALID_PARAM;
}

Status CheckFolderAttribute(const RawEvent* event) {
    if (event == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const DWORD attributes = event->fileAttributes;
    if ((attributes & (ReadRealtimeScanOption()->skipAttributes | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
        return OXEL_SUCCESS;
    }
    if (event->path == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    const uint32_t colon = GetLastColonIndex(event->path);
    if (colon == NO_COLON) {
        return OXEL_SKIP_BY_ATTRIBUTE;
    }
    constexpr DWORD SPARSE_ARCHIVE = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SPARSE_FILE;
    const bool namesStream = colon != DRIVE_COLON_INDEX;
    if (namesStream || (attributes & SPARSE_ARCHIVE) == SPARSE_ARCHIVE) {
        return OXEL_SUCCESS;
    }
    LOG_DETAIL << "skip folder due to file attribute, attribute = " << attributes;
    return OXEL_SKIP_BY_ATTRIBUTE;
}

Status CheckSnaregateFolder(const WCHAR* path) {
    const WStringView subject = ViewOrEmpty(path);
    const auto holdsPath = [&](const WString& folder) { return !folder.empty() && StartsWithNoCase(subject, folder); };

    const auto option = ReadRealtimeScanOption();
    if (std::ranges::none_of(option->snaregateFolders, holdsPath)) {
        return OXEL_ERR_NOT_FOUND;
    }
    LOG_TRACE << "Result code=" << OXEL_SUCCESS_ALREADY_EXISTS << " path=" << subject
              << " is in snaregate list. Total list count=" << option->snaregateFolders.size();
    return OXEL_SUCCESS_ALREADY_EXISTS;
}

}  // namespace oxel
