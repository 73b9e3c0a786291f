// What the Windows host writes into the registry, its installation record and the module's own keys, goes below the
// key that it is given, and the key goes with the run: the system's registry stays as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "standin/portable/Text.h"

namespace oxel::test {
namespace {

using HostRegistry = HostFixture;

/// The text value, or the error that the registry gave, as text.
std::string TextValue(const WString& key, const WCHAR* name) {
    WCHAR text[MAX_PATH]{};
    DWORD bytes = sizeof text;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes);
    return status == ERROR_SUCCESS ? portable::ToUtf8(text) : "error " + std::to_string(status);
}

bool KeyExists(const WString& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

TEST_F(HostRegistry, IsBelowTheKeyThatTheRunIsGivenAndGoesWithIt) {
    WString own;
    {
        HostProcess host = Start({"buffer"}, "echo hello");
        own = portable::ToUtf16(host.RegistryKey());
        ASSERT_EQ(Finish(host).exitStatus, 0);
        const WString product = own + TEXT("\\HKLM\\SOFTWARE\\Quorvane\\OXEL");
        EXPECT_EQ(TextValue(product, TEXT("InstallDir")), "C:\\Program Files\\Quorvane\\OXEL\\");
        EXPECT_TRUE(KeyExists(product + TEXT("\\JournalScan")));
    }
    EXPECT_FALSE(KeyExists(own));
}

}  // namespace
}  // namespace oxel::test
