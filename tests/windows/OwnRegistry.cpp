// The program keeps its registry below a key of its own while its tests run, as the host does under the tests of the
// host: the loaded module writes into HKEY_LOCAL_MACHINE as it scans, which must not outlive the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/WString.h"
#include "standin/portable/RegistryRedirect.h"

namespace oxel::test {
namespace {

/// Below HKEY_CURRENT_USER, beside the other test programs' own registries.
constexpr WCHAR TESTS_KEY[] = TEXT("Software\\OXEL tests");

class OwnRegistry : public testing::Environment {
public:
    void SetUp() override { m_redirect.emplace(HKEY_CURRENT_USER, m_key); }

    // The last to end takes the parent away; while others run it stays.
    void TearDown() override {
        m_redirect.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, TESTS_KEY);
    }

private:
    WString m_key = WString(TESTS_KEY) + TEXT("\\dll-") + std::to_wstring(GetCurrentProcessId());
    std::optional<portable::RegistryRedirect> m_redirect;
};

[[maybe_unused]] testing::Environment* const g_ownRegistry =
    testing::AddGlobalTestEnvironment(std::make_unique<OwnRegistry>().release());

}  // namespace
}  // namespace oxel::test
