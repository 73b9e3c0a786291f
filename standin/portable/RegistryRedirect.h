// A registry of a process's own on Windows, below a key of the user's, so that the process leaves the system's as it
// was: the host's run under the tests, and each test. The Linux stand-in keeps its registry in the state folder, and
// needs none.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/WString.h"

namespace oxel::portable {

/// While it lives, this process's HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, for every library in it, are `key`\HKLM
/// and `key`\HKCU below `parent`, made when missing. No other process sees them. The machine's key gets a copy of the
/// system's CryptoAPI defaults, without which every cryptographic context fails. Whoever named the key removes it, once
/// this has gone. Throws std::system_error.
class RegistryRedirect {
public:
    RegistryRedirect(HKEY parent, const WString& key);
    RegistryRedirect(const RegistryRedirect&) = delete;
    RegistryRedirect& operator=(const RegistryRedirect&) = delete;
    ~RegistryRedirect();

private:
    struct KeyCloser {
        void operator()(HKEY key) const { RegCloseKey(key); }
    };
    using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

    OwnedKey m_machine;
    OwnedKey m_user;
};

}  // namespace oxel::portable
