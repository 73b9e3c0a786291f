/*
 * Opens the two replacement keys, fills the machine one with the CryptoAPI defaults and then
 * points the predefined roots at them, in that order. The destructor lifts the overrides before
 * the keys are closed, as members are destroyed after its body.
 */
#include "standin/portable/RegistryRedirect.h"

#include <system_error>

namespace oxel::portable {
namespace {

/// What the system itself reads below HKEY_LOCAL_MACHINE on the process's behalf: the CryptoAPI finds its providers
/// there.
constexpr WCHAR CRYPTOGRAPHY_DEFAULTS[] = TEXT("SOFTWARE\\Microsoft\\Cryptography\\Defaults");

void Check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) {
        throw std::system_error(static_cast<int>(status), std::system_category(), what);
    }
}

HKEY CreateKey(HKEY parent, const WString& path) {
    HKEY key = nullptr;
    Check(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
          "RegCreateKeyExW");
    return key;
}

void CopyCryptographyDefaults(HKEY machine) {
    HKEY source = nullptr;
    Check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, CRYPTOGRAPHY_DEFAULTS, 0, KEY_READ, &source), "RegOpenKeyExW");
    // The status is kept instead of checked at once, so that both handles are closed before Check
    // throws.
    HKEY copy = nullptr;
    LSTATUS status =
        RegCreateKeyExW(machine, CRYPTOGRAPHY_DEFAULTS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegCopyTreeW(source, nullptr, copy);
        RegCloseKey(copy);
    }
    RegCloseKey(source);
    Check(status, "RegCopyTreeW");
}

}  // namespace

RegistryRedirect::RegistryRedirect(HKEY parent, const WString& key)
    : m_machine(CreateKey(parent, key + TEXT("\\HKLM"))), m_user(CreateKey(parent, key + TEXT("\\HKCU"))) {
    // This has to come before the override: afterwards HKEY_LOCAL_MACHINE would lead to m_machine,
    // and the copy's source would be its own target.
    CopyCryptographyDefaults(m_machine.get());
    Check(RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_machine.get()), "RegOverridePredefKey");
    if (const LSTATUS status = RegOverridePredefKey(HKEY_CURRENT_USER, m_user.get()); status != ERROR_SUCCESS) {
        // A constructor that throws gets no destructor call, so the first override is undone here.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        Check(status, "RegOverridePredefKey");
    }
}

RegistryRedirect::~RegistryRedirect() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
}

}  // namespace oxel::portable
