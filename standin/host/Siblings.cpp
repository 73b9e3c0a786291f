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
    struct Registration {
        InterfaceId id;
        Sibling& sibling;
    };
    const Registration registrations[] = {
        {ID_INTERFACE_KORA_ENGINE, m_engine},
        {ID_INTERFACE_ACTION_MANAGER, m_actions},
        {ID_INTERFACE_ENUM, m_enumerator},
        {ID_INTERFACE_REPORT, m_reports},
        {ID_INTERFACE_CONFIG_MANAGER, m_config},
        {ID_INTERFACE_LFA, m_rawFileAccess},
        {ID_INTERFACE_KIT_SYSINFO, m_systemInformation},
        {ID_INTERFACE_KRB_ENGINE, m_restoreEngine},
        {ID_INTERFACE_COMMAND_REGISTRY, m_commands},
        {ID_INTERFACE_EVENT_PROCESSOR, m_events},
        {ID_INTERFACE_TASK_MANAGER, m_tasks},
        {ID_INTERFACE_MANUAL_SCAN_FLOW, m_manualFlow},
        {ID_INTERFACE_REALTIME_FLOW, m_realtimeFlow},
    };
    for (const auto& [id, sibling] : registrations) {
        m_organizer.Register(id, sibling);
    }
}

}  // namespace oxel::standin
