#include "scanmanager/filters/PathServices.h"

#include <windows.h>

#include <unordered_map>

#include "platform/FixedText.h"
#include "platform/Log.h"
#include "platform/ScopeExit.h"
#include "utility/kitCommon/Path.h"
#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

constexpr WStringView VOLUME_DEVICE_PREFIX = TEXT("\\Device\\HarddiskVolume");

/// From a volume's device name to its GUID path, which has no final backslash.
using VolumeDeviceMap = std::unordered_map<WString, WString>;

bool AddVolume(VolumeDeviceMap& map, WStringView volumeName) {
    if (!volumeName.starts_with(LONG_PATH_PREFIX) || !volumeName.ends_with(TEXT('\\'))) {
        return false;
    }
    const WString guidPath(volumeName.substr(0, volumeName.size() - 1));
    WCHAR deviceName[MAX_PATH] = {};
    if (QueryDosDeviceW(WString(RemoveLongPathPrefix(guidPath)).c_str(), deviceName, MAX_PATH) == 0) {
        return false;
    }
    map[WString(FieldText(deviceName))] = guidPath;
    return true;
}

VolumeDeviceMap BuildVolumeDeviceMap() {
    VolumeDeviceMap map;
    WCHAR volumeName[MAX_PATH] = {};
    const HANDLE search = FindFirstVolumeW(volumeName, MAX_PATH);
    if (search == INVALID_HANDLE_VALUE) {
        return map;
    }
    const ScopeExit close([search] { FindVolumeClose(search); });
    while (AddVolume(map, FieldText(volumeName)) && FindNextVolumeW(search, volumeName, MAX_PATH)) {
    }
    return map;
}

/// Empty for a device that is no volume.
WStringView LookupVolumeDevice(const WString& deviceName) {
    static const VolumeDeviceMap map = BuildVolumeDeviceMap();
    const auto found = map.find(deviceName);
    return found != map.end() ? WStringView(found->second) : WStringView();
}

}  // namespace

std::set<WString> SplitExtensionList(WStringView list) {
    std::vector<WString> pieces;
    SplitString(list, pieces, TEXT(";"));

    std::set<WString> extensions;
    for (const WString& piece : pieces) {
        extensions.insert(piece == TEXT("\"\"") ? WString() : ToLower(piece));
    }
    return extensions;
}

bool ConvertScanPath(const WString& path, std::vector<WString>& forms, PathForm form) {
    WString converted;
    if (!(form == PathForm::Long ? GetLongPathNameString(path, converted) : GetShortPathNameString(path, converted))) {
        LOG_WARNING << "Fail to convert path= " << path << " type = " << form;
        return false;
    }
    forms.push_back(std::move(converted));
    return true;
}

WStringView RemoveLongPathPrefix(WStringView path) {
    const bool prefixed = path.size() > LONG_PATH_PREFIX.size() && path.starts_with(LONG_PATH_PREFIX);
    return prefixed ? path.substr(LONG_PATH_PREFIX.size()) : path;
}

bool IsVolumeDevicePath(WStringView path) {
    return path.starts_with(VOLUME_DEVICE_PREFIX);
}

void ConvertDevicePathToVolumePath(WString& path) {
    if (!IsVolumeDevicePath(path)) {
        return;
    }
    const size_t deviceLength = path.find(TEXT('\\'), VOLUME_DEVICE_PREFIX.size());
    if (deviceLength == WString::npos) {
        return;
    }
    if (const WStringView guidPath = LookupVolumeDevice(path.substr(0, deviceLength)); !guidPath.empty()) {
        path.replace(0, deviceLength, guidPath);
    }
}

}  // namespace oxel
