// The platform around the module: the siblings, wired to the organizer and set up as the options say.
#pragma once

#include "standin/host/IncrementalDrive.h"
#include "standin/host/Module.h"
#include "standin/host/Options.h"
#include "standin/host/Siblings.h"

namespace oxel::standin {

/// The module runs for as long as this lives.
class Platform {
public:
    /// Throws a std::exception whose text names what is wrong.
    Platform(const Options& options, ScanListener& listener);

    InterfaceOrganizer& Organizer() { return m_siblings.Organizer(); }
    const KoraEngine& Engine() const { return m_siblings.Engine(); }
    ManualScanFlow& Manual() { return m_siblings.Manual(); }
    RealtimeFlow& Realtime() { return m_siblings.Realtime(); }
    /// Only when the options ask for an incremental scan.
    IncrementalDrive& Incremental() { return m_incrementalDrive.value(); }

private:
    void MountIncrementalDrive(const Options& options);

    const std::filesystem::path m_quarantineFolder;
    Siblings m_siblings;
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
    } m_tasksStopper{m_siblings.Tasks()};
};

}  // namespace oxel::standin
