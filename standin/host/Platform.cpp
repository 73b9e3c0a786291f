/*
 * Brings up the machine, the siblings and the module in the order that their dependencies demand.
 * Rules load in the background while the rest is set up, and the constructor waits for them at the
 * end. An incremental scan adds a drive between the siblings and the settings.
 */
#include "standin/host/Platform.h"

#include <stdexcept>

#include "standin/host/Machine.h"
#include "standin/host/Settings.h"
#include "standin/kit/DebugLog.h"

namespace oxel::standin {

Platform::Platform(const Options& options, ScanListener& listener)
    : m_quarantineFolder(StartMachine(options.stateFolder) / "quarantine"),
      m_siblings(Rules::InBackground(  // the platform starts meanwhile
                     [file = options.rules] { return file.empty() ? Rules::Default() : Rules::FromFile(file); }),
                 options.action, m_quarantineFolder, listener) {
    SetLogLevel(options.logLevel);
    if (options.incremental) {
        MountIncrementalDrive(options);  // first, since the exclusions name paths on it
    }
    const std::string settings = ApplySettings(options, m_quarantineFolder, m_siblings.Config());
    if (m_incrementalDrive) {
        // The settings and the rules together are the conditions of the scan, so a change in
        // either reaches Resume() as a different string.
        m_incrementalDrive->Resume(settings + Engine().LoadedRules().Image());
    }
    m_module.emplace(Organizer());
    Engine().LoadedRules().Await();
}

void Platform::MountIncrementalDrive(const Options& options) {
    // There is a first operand, since `scan` requires a PATH and --incremental belongs to `scan`.
    const Target folder = ResolveTarget(options.operands.front());
    if (!folder.problem.empty()) {
        throw std::runtime_error(folder.given + ": " + folder.problem);
    }
    if (!folder.isFolder || options.operands.size() != 1) {
        throw std::invalid_argument("--incremental takes exactly one folder");
    }
    // A second start, in a folder chosen for the scanned one. m_quarantineFolder keeps the path
    // from the first.
    StartMachine(IncrementalDrive::MachineFolderOf(folder, options.stateFolder));
    m_incrementalDrive.emplace(folder);
    RecordInstallation();  // again, should a damaged registry have been discarded
}

}  // namespace oxel::standin
