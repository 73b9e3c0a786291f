// A registry of a run's own on Windows, below a key of the user's, so that the run leaves the system's as it was. The
// Linux stand-in keeps its registry in the state folder, and needs none.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/WString.h"

namespace oxel::standin {

/// Names the key below HKEY_CURRENT_USER that the Windows host keeps its registry in, in place of the system's.
inline constexpr WCHAR REGISTRY_VARIABLE[] = TEXT("OXEL_HOST_REGISTRY");

/// While it lives, this process's HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, for every library in it, are `key`\HKLM
/// and `key`\HKCU below the user's own HKEY_CURRENT_USER, made when missing. No other process sees them. The
/// machine's key gets a copy of the system's CryptoAPI defaults, without which every cryptographic context fails.
/// Whoever named the key removes it. Throws std::system_error.
class RegistryRedirect {
public:
    explicit RegistryRedirect(const WString& key);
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

}  // namespace oxel::standin
