#include "standin/host/Platform.h"

#include <stdexcept>

#include "standin/host/Machine.h"
#include "standin/host/Settings.h"
#include "standin/kit/DebugLog.h"

namespace oxel::standin {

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
