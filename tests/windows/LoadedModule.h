// The shipped DLL, loaded by the Windows loader from this program's folder and driven through its exports alone,
// among the stand-in siblings that the host wires up.
#pragma once

#include <windows.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/module/PluginModule.h"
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

namespace oxel::test {

/// hubScanManager.dll beside this program.
std::filesystem::path ModulePath();

/// Written in two pieces, so that this program does not match the default rules itself.
inline const std::string MARKER = std::string("OXEL-HARMLESS") + "-TEST-MARKER";

/// What the siblings told the host of the scans, copied out of the views that they lend.
class ScanRecord final : public standin::ScanListener {
public:
    struct Finding {
        WString location;
        WString name;
    };

    void OnObjectDone(bool scanned) override;
    void OnDetection(const standin::Detection& detection) override;
    void OnFailure(const standin::Failure& failure) override;
    void OnProgress(const ScanProgress& /*progress*/) override {}

    [[nodiscard]] int Scanned() const;
    [[nodiscard]] std::vector<Finding> Detections() const;
    /// Each as its location and reason.
    [[nodiscard]] std::vector<std::string> Failures() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    int m_scanned = 0;
    std::vector<Finding> m_detections;
    std::vector<std::string> m_failures;
};

/// The platform around the module, as the host sets it up with its default options: rules that know the marker, and
/// only reports.
class Siblings {
public:
    /// The rules are compiled once by the caller, so that many platforms can be made quickly.
    Siblings(const standin::Rules& rules, const std::filesystem::path& quarantineFolder);
    ~Siblings() { m_tasks.Stop(); }  // before the module goes, as the host does
    Siblings(const Siblings&) = delete;
    Siblings& operator=(const Siblings&) = delete;

    standin::InterfaceOrganizer& Organizer() { return m_organizer; }
    standin::ManualScanFlow& Manual() { return m_manualFlow; }
    ScanRecord& Record() { return m_record; }

private:
    /// Restores nothing, as the host's: the module takes its asynchronous road only where a restore engine is.
    struct IdleRestoreEngine final : standin::Sibling {
        Status CallFunc(CommandId /*command*/, void* /*in*/, void* /*out*/) override {
            return OXEL_ERR_UNSUPPORTED_COMMAND;
        }
    };

    ScanRecord m_record;
    standin::InterfaceOrganizer m_organizer;
    standin::KoraEngine m_engine;
    standin::ActionManager m_actions;
    standin::Enumerator m_enumerator{m_record};
    standin::ReportSink m_reports{m_record};
    standin::ConfigService m_config;
    standin::RawFileAccess m_rawFileAccess;
    standin::SystemInformation m_systemInformation;
    IdleRestoreEngine m_restoreEngine;
    standin::CommandRegistry m_commands{m_organizer};
    standin::EventProcessor m_events{m_organizer};
    standin::TaskManager m_tasks{m_organizer};
    standin::ManualScanFlow m_manualFlow{m_organizer};
    standin::RealtimeFlow m_realtimeFlow{m_organizer};
};

/// The DLL's ten exports, found by their undecorated names.
struct Exports {
    explicit Exports(HMODULE module);

    decltype(&Plugin_Interface_GetModuleID) getModuleId;
    decltype(&Plugin_Interface_GetModuleVersion) getModuleVersion;
    decltype(&Plugin_Interface_Initialize) initialize;
    decltype(&Plugin_Interface_PostInitialize) postInitialize;
    decltype(&Plugin_Interface_OnNotify) onNotify;
    decltype(&Plugin_Interface_QueryInterface) queryInterface;
    decltype(&Plugin_Interface_CallFunc) callFunc;
    decltype(&Plugin_Interface_Release) release;
    decltype(&Plugin_Interface_PreUninitialize) preUninitialize;
    decltype(&Plugin_Interface_Uninitialize) uninitialize;
};

/// The module's scan manager, as the host registers it with the organizer for the siblings to call.
class ScanManagerSibling final : public standin::Sibling {
public:
    ScanManagerSibling(const Exports& exports, void* scanManager) : m_exports(exports), m_scanManager(scanManager) {}

    Status CallFunc(CommandId command, void* in, void* out) override {
        return m_exports.callFunc(m_scanManager, command, in, out);
    }

private:
    const Exports& m_exports;
    void* m_scanManager;
};

/// A folder of the test's own below the system's temporary folder, removed with all in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
    /// Writes `content` into the file `name` in the folder and returns its path.
    std::filesystem::path Write(const std::filesystem::path& name, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

}  // namespace oxel::test
