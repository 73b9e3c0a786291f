// The platform around the module: the siblings, wired to the organizer and set up as the options say.
#pragma once

#include "standin/host/IncrementalDrive.h"
#include "standin/host/Module.h"
#include "standin/host/Options.h"
#include "standin/siblings/ConfigService.h"
#include "standin/siblings/RawFileAccess.h"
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

/// The module runs for as long as this lives.
class Platform {
public:
    /// Throws a std::exception whose text names what is wrong.
    Platform(const Options& options, ScanListener& listener);

    InterfaceOrganizer& Organizer() { return m_organizer; }
    const KoraEngine& Engine() const { return m_engine; }
    ManualScanFlow& Manual() { return m_manualFlow; }
    RealtimeFlow& Realtime() { return m_realtimeFlow; }
    /// Only when the options ask for an incremental scan.
    IncrementalDrive& Incremental() { return m_incrementalDrive.value(); }

private:
    /// Restores nothing. The module takes its asynchronous road only where a restore engine is installed.
    struct IdleRestoreEngine final : Sibling {
        Status CallFunc(CommandId /*command*/, void* /*in*/, void* /*out*/) override {
            return OXEL_ERR_UNSUPPORTED_COMMAND;
        }
    };

    void MountIncrementalDrive(const Options& options);
    void RegisterSiblings();

    InterfaceOrganizer m_organizer;
    KoraEngine m_engine;
    const std::filesystem::path m_quarantineFolder;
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
    std::optional<IncrementalDrive> m_incrementalDrive;
    std::optional<Module> m_module;  // it calls the others until it is gone

    /// Stops the tasks before the module goes, also when the constructor fails after starting it.
    class TasksStopper {
    public:
        explicit TasksStopper(TaskManager& tasks) : m_tasks(tasks) {}
        TasksStopper(const TasksStopper&) = delete;
        TasksStopper& operator=(const TasksStopper&) = delete;
        ~TasksStopper() { m_tasks.Stop(); }

    private:
        TaskManager& m_tasks;
    } m_tasksStopper{m_tasks};
};

}  // namespace oxel::standin
