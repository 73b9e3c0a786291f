#include "standin/host/Siblings.h"

#include <utility>

namespace oxel::standin {

Siblings::Siblings(Rules rules, ActionCode action, const std::filesystem::path& quarantineFolder,
                   ScanListener& listener)
    : m_engine(std::move(rules)),
      m_actions(action, quarantineFolder, m_engine.Infected(), listener),
      m_enumerator(listener),
      m_reports(listener) {
    Register();
}

void Siblings::Register() {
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
