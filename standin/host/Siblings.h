// The stand-in siblings around the module, each registered with one organizer as the platform's would be.
#pragma once

#include <filesystem>

#include "standin/siblings/ConfigService.h"
#include "standin/siblings/InterfaceOrganizer.h"
#include "standin/siblings/RawFileAccess.h"
#include "standin/siblings/ScanListener.h"
#include "standin/siblings/action/ActionManager.h"
#include "standin/siblings/engine/KoraEngine.h"
#include "standin/siblings/enumeration/Enumerator.h"
#include "standin/siblings/flows/ManualScanFlow.h"
#include "standin/siblings/flows/RealtimeFlow.h"
#include "standin/siblings/services/CommandRegistry.h"
#include "standin/siblings/services/EventProcessor.h"
#include "standin/siblings/services/ReportSink.h"
#include "standin/siblings/services/SystemInformation.h"
#include "standin/siblings/services/TaskManager.h"

namespace oxel::standin {

/// All that the host wires up around the module, but the module itself.
class Siblings {
public:
    /// The engine matches `rules`, the action manager takes `action` into `quarantineFolder`, and what the siblings
    /// learn of the scans goes to `listener`.
    Siblings(Rules rules, ActionCode action, const std::filesystem::path& quarantineFolder, ScanListener& listener);
    /// The task manager's thread calls the others, so it stops first.
    ~Siblings() { m_tasks.Stop(); }
    Siblings(const Siblings&) = delete;
    Siblings& operator=(const Siblings&) = delete;

    InterfaceOrganizer& Organizer() { return m_organizer; }
    const KoraEngine& Engine() const { return m_engine; }
    ConfigService& Config() { return m_config; }
    TaskManager& Tasks() { return m_tasks; }
    ManualScanFlow& Manual() { return m_manualFlow; }
    RealtimeFlow& Realtime() { return m_realtimeFlow; }

private:
    /// Restores nothing. The module takes its asynchronous road only where a restore engine is installed.
    struct IdleRestoreEngine final : Sibling {
        Status CallFunc(CommandId /*command*/, void* /*in*/, void* /*out*/) override {
            return OXEL_ERR_UNSUPPORTED_COMMAND;
        }
    };

    void Register();

    InterfaceOrganizer m_organizer;
    KoraEngine m_engine;
    ActionManager m_actions;
    Enumerator m_enumerator;
    ReportSink m_reports;
    ConfigService m_config;
    RawFileAccess m_rawFileAccess;
    SystemInformation m_systemInformation;
    IdleRestoreEngine m_restoreEngine;
    CommandRegistry m_commands{m_organizer};
    EventProcessor m_events{m_organizer};
    TaskManager m_tasks{m_organizer};
    ManualScanFlow m_manualFlow{m_organizer};
    RealtimeFlow m_realtimeFlow{m_organizer};
};

}  // namespace oxel::standin
