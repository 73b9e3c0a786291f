#include "standin/host/Platform.h"

#include <stdexcept>

#include "standin/host/Settings.h"
#include "standin/kit/DebugLog.h"
#include "standin/windows/Drives.h"
#include "standin/windows/StateFolder.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

/// The drive on which the module sees the host's whole file system.
constexpr WCHAR ROOT_DRIVE = TEXT('Z');

/// Leaves in the registry what the product's installer would.
void RecordInstallation() {
    constexpr WCHAR INSTALL_FOLDER[] = TEXT("C:\\Program Files\\Quorvane\\OXEL\\");
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Quorvane\\OXEL"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS) {
        return;  // the module then goes by the host's own folder
    }
    if (disposition == REG_CREATED_NEW_KEY) {
        RegSetValueExW(key, TEXT("InstallDir"), 0, REG_SZ, reinterpret_cast<const BYTE*>(INSTALL_FOLDER),
                       sizeof INSTALL_FOLDER);
    }
    RegCloseKey(key);
}

/// Starts the Windows stand-in, and gives the state folder without links in its path.
fs::path StartMachine(const fs::path& stateFolder) {
    if (stateFolder.empty()) {
        throw std::runtime_error("there is no home folder: name a state folder with --state");
    }
    try {
        // A folder that is already in other use keeps its permissions; what is put into it is private anyway.
        if (fs::is_directory(stateFolder) && fs::is_empty(stateFolder)) {
            std::error_code notOurs;
            fs::permissions(stateFolder, fs::perms::owner_all, notOurs);
        }
        SetStateFolder(stateFolder);
    } catch (const fs::filesystem_error& error) {
        throw std::runtime_error("state folder " + stateFolder.string() + ": " + error.code().message());
    }
    MapDrive(ROOT_DRIVE, "/");
    RecordInstallation();
    return fs::canonical(stateFolder);
}

}  // namespace

Platform::Platform(const Options& options, ScanListener& listener)
    : m_engine(Rules::InBackground(  // the platform starts meanwhile
          [file = options.rules] { return file.empty() ? Rules::Default() : Rules::FromFile(file); })),
      m_quarantineFolder(StartMachine(options.stateFolder) / "quarantine"),
      m_actions(options.action, m_quarantineFolder, m_engine.Infected(), listener),
      m_enumerator(listener),
      m_reports(listener) {
    SetLogLevel(options.logLevel);
    if (options.incremental) {
        MountIncrementalDrive(options);  // first, since the exclusions name paths on it
    }
    const std::string settings = ApplySettings(options, m_quarantineFolder, m_config);
    if (m_incrementalDrive) {
        m_incrementalDrive->Resume(settings + m_engine.LoadedRules().Image());
    }
    RegisterSiblings();
    m_module.emplace(m_organizer);
    m_engine.LoadedRules().Await();
}

void Platform::MountIncrementalDrive(const Options& options) {
    const Target folder = ResolveTarget(options.operands.front());
    if (!folder.problem.empty()) {
        throw std::runtime_error(folder.given + ": " + folder.problem);
    }
    if (!folder.isFolder || options.operands.size() != 1) {
        throw std::invalid_argument("--incremental takes exactly one folder");
    }
    StartMachine(IncrementalDrive::MachineFolderOf(folder, options.stateFolder));
    m_incrementalDrive.emplace(folder);
    RecordInstallation();  // again, should a damaged registry have been discarded
}

void Platform::RegisterSiblings() {
    m_organizer.Register(ID_INTERFACE_KORA_ENGINE, m_engine);
    m_organizer.Register(ID_INTERFACE_ACTION_MANAGER, m_actions);
    m_organizer.Register(ID_INTERFACE_ENUM, m_enumerator);
    m_organizer.Register(ID_INTERFACE_REPORT, m_reports);
    m_organizer.Register(ID_INTERFACE_CONFIG_MANAGER, m_config);
    m_organizer.Register(ID_INTERFACE_LFA, m_rawFileAccess);
    m_organizer.Register(ID_INTERFACE_KIT_SYSINFO, m_systemInformation);
    m_organizer.Register(ID_INTERFACE_KRB_ENGINE, m_restoreEngine);
    m_organizer.Register(ID_INTERFACE_COMMAND_REGISTRY, m_commands);
    m_organizer.Register(ID_INTERFACE_EVENT_PROCESSOR, m_events);
    m_organizer.Register(ID_INTERFACE_TASK_MANAGER, m_tasks);
    m_organizer.Register(ID_INTERFACE_MANUAL_SCAN_FLOW, m_manualFlow);
    m_organizer.Register(ID_INTERFACE_REALTIME_FLOW, m_realtimeFlow);
}

}  // namespace oxel::standin
