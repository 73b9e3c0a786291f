#include "scanmanager/settings/keys/ScanOptionKeys.h"

#include "platform/Log.h"
#include "scanmanager/filters/ExclusionList.h"
#include "scanmanager/filters/PathServices.h"

namespace oxel {
namespace {

using Rule = SettingRule<OptionPass>;
using PathList = std::vector<WString>;

/// Keeps the boot configuration stores of EFI system volumes from being scanned.
constexpr WStringView g_pathEfiBcdPattern = TEXT("Volume{*}\\EFI\\Microsoft\\Boot\\BCD*");

constexpr int64_t BYTES_PER_MIB = 1 << 20;
constexpr uint32_t MIN_FILE_MAPPING_SIZE = 0x800;

bool IsLoad(const OptionPass& pass) {
    return pass.occasion != OptionOccasion::RealtimeChange;
}

const char* ContextWord(const OptionPass& pass) {
    return pass.occasion == OptionOccasion::ManualLoad ? "ManualScan" : "RealtimeScan";
}

PathList Joined(PathList first, const PathList& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void StoreSnaregateFolders(OptionPass& pass, SettingMessage& list) {
    pass.option.snaregateFolders = ReadExclusionList(list.content, ListEntries::Folders);
}

Rule StoreFolders(PathList ScanOption::*field) {
    return Rule::Of(SettingMessage{}, [field](OptionPass& pass, SettingMessage& list) {
        ScanOption& option = pass.option;
        option.*field = ReadExclusionList(list.content, ListEntries::Folders);
        option.exclusions.folders = Joined(option.configuredFolders, option.configuredFolders2);
    });
}

Rule StoreFiles(PathList ScanOption::*field, ListEntries entries) {
    return Rule::Of(SettingMessage{}, [field, entries](OptionPass& pass, SettingMessage& list) {
        ScanOption& option = pass.option;
        option.*field = ReadExclusionList(list.content, entries);
        option.exclusions.files = Joined(option.configuredFiles, option.configuredFiles2);
        // A load adds the pattern only with the second list.
        if (field == &ScanOption::configuredFiles2 || !IsLoad(pass)) {
            option.exclusions.files.emplace_back(g_pathEfiBcdPattern);
        }
    });
}

void StoreExtensions(OptionPass& pass, const WString& list) {
    pass.option.exclusions.extensions = SplitExtensionList(list);
}

Rule StoreSwitch(bool ScanOption::*field, bool placeholder) {
    return Rule::Of(placeholder, [field](OptionPass& pass, bool value) { pass.option.*field = value; });
}

/// The key says whether files with the attribute are scanned.
Rule ScanFilesWith(DWORD attribute) {
    return Rule::Of(false, [attribute](OptionPass& pass, bool scan) {
        DWORD& skipped = pass.option.skipAttributes;
        skipped = scan ? skipped & ~attribute : skipped | attribute;
    });
}

void StoreFileMappingSwitch(OptionPass& pass, bool enabled) {
    pass.option.bConfigFileMappingSize = enabled;
    if (IsLoad(pass)) {
        LOG_TRACE << ContextWord(pass) << " OXEL_CFG_SCMGR_ENABLE_CONFIG_FILE_MAPPING_SIZE=" << enabled
                  << " stScanOption.bConfigFileMappingSize=" << enabled;
    }
}

void StoreMaxFileScanSize(OptionPass& pass, uint32_t mebibytes) {
    const int64_t bytes = mebibytes * BYTES_PER_MIB;
    const bool isLimit = bytes > 0 && bytes < ScanOption::NO_FILE_SIZE_LIMIT;
    pass.option.maxFileScanSize = isLimit ? static_cast<int32_t>(bytes) : ScanOption::NO_FILE_SIZE_LIMIT;
    if (IsLoad(pass)) {
        LOG_TRACE << "Max file scan size Config = " << mebibytes << ". Set option to " << pass.option.maxFileScanSize;
    } else if (!isLimit) {
        LOG_TRACE << "Max scan file size " << Decimal(bytes) << " from config isn't valid. Change to 2GB.";
    }
}

void FallBackOnFileMappingSize(OptionPass& pass, const char* reason) {
    const uint32_t size = pass.occasion == OptionOccasion::ManualLoad ? ScanOption::MANUAL_FILE_MAPPING_SIZE
                                                                      : ScanOption::REALTIME_FILE_MAPPING_SIZE;
    pass.option.ui32FileMappingSize = size;
    LOG_WARNING << "OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE " << reason << " mapping file size to "
                << (IsLoad(pass) ? Radix{size} : Decimal(size));
}

/// Also for a real-time change that merely does not carry the key.
void ResetFileMappingSize(OptionPass& pass) {
    FallBackOnFileMappingSize(pass, "error, set");
}

void StoreFileMappingSize(OptionPass& pass, uint32_t size) {
    if (size < MIN_FILE_MAPPING_SIZE) {
        FallBackOnFileMappingSize(pass, "small than 2K, reset");
    } else {
        pass.option.ui32FileMappingSize = size;
    }
    if (IsLoad(pass)) {
        LOG_TRACE << ContextWord(pass) << " OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE=" << size
                  << " stScanOption.ui32FileMappingSize=" << pass.option.ui32FileMappingSize;
    }
}

void StoreEncryptedFileLfaType(OptionPass& pass, uint32_t type) {
    pass.option.ui32OpenEncryptedFileLfaType = type;
    if (IsLoad(pass)) {
        LOG_TRACE << ContextWord(pass) << " OXEL_CFG_SCMGR_OPEN_ENCRYPTED_FILE_LFA_TYPE=" << type
                  << " stScanOption.ui32OpenEncryptedFileLfaType=" << type;
    }
}

}  // namespace

void ScanOptionKey::Apply(OptionPass& pass, SettingAnswer& answer) const {
    if (answer.Delivered()) {
        rule.apply(pass, answer.value);
    } else if (whenMissing != nullptr) {
        whenMissing(pass);
    }
}

std::span<const ScanOptionKey> ScanOptionKeys() {
    static const ScanOptionKey table[] = {
        {OXEL_CFG_SCMGR_SNAREGATE_FOLDER_LIST, Rule::Of(SettingMessage{}, StoreSnaregateFolders)},
        {OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST, StoreFolders(&ScanOption::configuredFolders)},
        {OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST, StoreFiles(&ScanOption::configuredFiles, ListEntries::FilesOrBareNames)},
        {OXEL_CFG_SCMGR_EXCLUDED_FOLDER_LIST_2, StoreFolders(&ScanOption::configuredFolders2)},
        {OXEL_CFG_SCMGR_EXCLUDED_FILE_LIST_2, StoreFiles(&ScanOption::configuredFiles2, ListEntries::Files)},
        {OXEL_CFG_SCMGR_SCAN_SPARSE_FILE, ScanFilesWith(FILE_ATTRIBUTE_SPARSE_FILE)},
        {OXEL_CFG_SCMGR_SCAN_OFFLINE_FILE, ScanFilesWith(FILE_ATTRIBUTE_OFFLINE)},
        {OXEL_CFG_SCMGR_FLAG_12810004, StoreSwitch(&ScanOption::scanAlternateDataStreams, true)},
        {OXEL_CFG_SCMGR_SCAN_BOOT_SECTOR_AT_SHUTDOWN, StoreSwitch(&ScanOption::scanBootSectorAtShutdown, false)},
        {OXEL_CFG_SCMGR_EXCLUDED_EXTENSION_LIST, Rule::Of(WString(), StoreExtensions)},
        {OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN, StoreSwitch(&ScanOption::scanNetworkDrive, true)},
        {OXEL_CFG_SCMGR_ENABLE_CONFIG_FILE_MAPPING_SIZE, Rule::Of(false, StoreFileMappingSwitch)},
        {OXEL_CFG_SCMGR_ENABLE_NETWORK_DRIVE_SCAN_FILE_EXECUTE,
         StoreSwitch(&ScanOption::scanNetworkDriveOnExecute, true)},

        {OXEL_CFG_SCMGR_MAX_FILE_SCAN_SIZE, Rule::Of(uint32_t{ScanOption::NO_FILE_SIZE_LIMIT}, StoreMaxFileScanSize)},
        {OXEL_CFG_SCMGR_CONFIG_FILE_MAPPING_SIZE,
         Rule::Of(ScanOption::REALTIME_FILE_MAPPING_SIZE, StoreFileMappingSize), ResetFileMappingSize},
        {OXEL_CFG_SCMGR_OPEN_ENCRYPTED_FILE_LFA_TYPE, Rule::Of(uint32_t{0}, StoreEncryptedFileLfaType)},
    };
    return table;
}

}  // namespace oxel
