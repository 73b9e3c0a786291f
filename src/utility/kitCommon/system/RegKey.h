// The holder through which the module reads and writes the registry. Results are Windows error codes; nothing is
// logged.
#pragma once

#include <cstdint>

#include <windows.h>

#include "platform/WString.h"

namespace oxel {

/// The product's key below HKEY_LOCAL_MACHINE.
inline constexpr const WCHAR* OXEL_REGISTRY_PATH = TEXT("SOFTWARE\\Quorvane\\OXEL");

/// Holds one open key or none. A failed `Open` or `Create` keeps the key held before.
class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { Close(); }

    [[nodiscard]] HKEY Get() const { return m_key; }

    /// Tries the 64-bit view first, then the default one.
    LSTATUS Open(HKEY parent, const WCHAR* subkey, REGSAM access);
    LSTATUS Create(HKEY parent, const WCHAR* subkey, WCHAR* keyClass = nullptr, DWORD options = REG_OPTION_NON_VOLATILE,
                   REGSAM access = KEY_ALL_ACCESS, SECURITY_ATTRIBUTES* security = nullptr,
                   DWORD* disposition = nullptr);
    LSTATUS Close();

    // The stored type is not examined: a shorter value fills only the low bytes, a longer one gives ERROR_MORE_DATA.
    LSTATUS QueryDWORDValue(DWORD& value, const WCHAR* name) const;
    LSTATUS QueryQWORDValue(std::uint64_t& value, const WCHAR* name) const;
    LSTATUS QueryStringValue(const WCHAR* name, WString& value) const;

    LSTATUS SetQWORDValue(std::uint64_t value, const WCHAR* name) const;

    /// The name of the held key's child at that position; ERROR_NO_MORE_ITEMS past the last.
    LSTATUS EnumKey(DWORD index, WString& name) const;

    /// Deletes a subkey of the held key with everything below it.
    LSTATUS DeleteKeyRecursive(const WCHAR* subkey) const;

private:
    LSTATUS Replace(HKEY key);

    HKEY m_key = nullptr;
};

/// Reads a 32-bit value of a key below HKEY_LOCAL_MACHINE.
bool ReadHklmDWORD(DWORD& value, const WString& keyPath, const WString& name);

/// Writes a REG_QWORD value, creating its key when needed.
LSTATUS WriteRegQWORD(HKEY parent, const WCHAR* subkey, std::uint64_t value, const WCHAR* name);

}  // namespace oxel
