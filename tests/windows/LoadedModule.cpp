#include "LoadedModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "standin/portable/Text.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

fs::path ProgramPath() {
    WString path(MAX_PATH, TEXT('\0'));
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "GetModuleFileNameW");
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(2 * path.size());
    }
}

template <typename Function>
Function Find(HMODULE module, const char* name) {
    const FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("hubScanManager.dll lacks ") + name);
    }
    // Through void*, since GCC warns of a cast from one function type to another.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

fs::path ModulePath() {
    return ProgramPath().replace_filename("hubScanManager.dll");
}

void ScanRecord::OnObjectDone(bool scanned) {
    const std::lock_guard lock(m_mutex);
    m_scanned += scanned ? 1 : 0;
}

void ScanRecord::OnDetection(const standin::Detection& detection) {
    const std::lock_guard lock(m_mutex);
    m_detections.push_back({WString(detection.location), WString(detection.name)});
}

void ScanRecord::OnFailure(const standin::Failure& failure) {
    const std::lock_guard lock(m_mutex);
    m_failures.push_back(portable::ToUtf8(failure.location) + ": " + failure.reason);
}

int ScanRecord::Scanned() const {
    const std::lock_guard lock(m_mutex);
    return m_scanned;
}

std::vector<ScanRecord::Finding> ScanRecord::Detections() const {
    const std::lock_guard lock(m_mutex);
    return m_detections;
}

std::vector<std::string> ScanRecord::Failures() const {
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

void ScanRecord::Clear() {
    const std::lock_guard lock(m_mutex);
    m_scanned = 0;
    m_detections.clear();
    m_failures.clear();
}

Siblings::Siblings(const standin::Rules& rules, const fs::path& quarantineFolder)
    : m_engine(rules), m_actions(ActionCode::LogOnly, quarantineFolder, m_engine.Infected(), m_record) {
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

Exports::Exports(HMODULE module)
    : getModuleId(Find<decltype(getModuleId)>(module, "Plugin_Interface_GetModuleID")),
      getModuleVersion(Find<decltype(getModuleVersion)>(module, "Plugin_Interface_GetModuleVersion")),
      initialize(Find<decltype(initialize)>(module, "Plugin_Interface_Initialize")),
      postInitialize(Find<decltype(postInitialize)>(module, "Plugin_Interface_PostInitialize")),
      onNotify(Find<decltype(onNotify)>(module, "Plugin_Interface_OnNotify")),
      queryInterface(Find<decltype(queryInterface)>(module, "Plugin_Interface_QueryInterface")),
      callFunc(Find<decltype(callFunc)>(module, "Plugin_Interface_CallFunc")),
      release(Find<decltype(release)>(module, "Plugin_Interface_Release")),
      preUninitialize(Find<decltype(preUninitialize)>(module, "Plugin_Interface_PreUninitialize")),
      uninitialize(Find<decltype(uninitialize)>(module, "Plugin_Interface_Uninitialize")) {}

TemporaryFolder::TemporaryFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    m_path = fs::temp_directory_path() / ("oxel-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                                          std::to_string(GetCurrentProcessId()));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path TemporaryFolder::Write(const fs::path& name, const std::string& content) const {
    const fs::path file = m_path / name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

}  // namespace oxel::test
