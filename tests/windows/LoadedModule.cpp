#include "LoadedModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "standin/host/Library.h"
#include "standin/portable/Text.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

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
    return standin::ProgramPath().replace_filename("hubScanManager.dll");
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
