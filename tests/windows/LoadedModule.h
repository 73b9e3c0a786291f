// The shipped DLL, loaded by the Windows loader from this program's folder and driven through its exports alone,
// among the stand-in siblings that the host wires up.
#pragma once

#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WString.h"
#include "platform/abi/module/PluginModule.h"
#include "standin/siblings/InterfaceOrganizer.h"
#include "standin/siblings/ScanListener.h"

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
