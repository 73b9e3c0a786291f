#include "utility/kitCommon/system/RegKey.h"

#include <utility>

namespace oxel {
namespace {

constexpr DWORD KEY_NAME_CAPACITY = 256;

template <class Number>
LSTATUS QueryNumber(HKEY key, const WCHAR* name, Number& value) {
    DWORD size = sizeof(value);
    return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
}

}  // namespace

LSTATUS RegKey::Open(HKEY parent, const WCHAR* subkey, REGSAM access) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, subkey, 0, access | KEY_WOW64_64KEY, &key);
    if (status != ERROR_SUCCESS) {
        status = RegOpenKeyExW(parent, subkey, 0, access, &key);
    }
    return status == ERROR_SUCCESS ? Replace(key) : status;
}

LSTATUS RegKey::Create(HKEY parent, const WCHAR* subkey, WCHAR* keyClass, DWORD options, REGSAM access,
                       SECURITY_ATTRIBUTES* security, DWORD* disposition) {
    HKEY key = nullptr;
    DWORD outcome = 0;
    const LSTATUS status = RegCreateKeyExW(parent, subkey, 0, keyClass, options, access, security, &key, &outcome);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (disposition != nullptr) {
        *disposition = outcome;
    }
    return Replace(key);
}

LSTATUS RegKey::Close() {
    return Replace(nullptr);
}

LSTATUS RegKey::Replace(HKEY key) {
    HKEY old = std::exchange(m_key, key);
    return old != nullptr ? RegCloseKey(old) : ERROR_SUCCESS;
}

LSTATUS RegKey::QueryDWORDValue(DWORD& value, const WCHAR* name) const {
    return QueryNumber(m_key, name, value);
}

LSTATUS RegKey::QueryQWORDValue(std::uint64_t& value, const WCHAR* name) const {
    return QueryNumber(m_key, name, value);
}

LSTATUS RegKey::QueryStringValue(const WCHAR* name, WString& value) const {
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(m_key, name, nullptr, nullptr, nullptr, &size);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The stored data need not be terminated, nor of an even size.
    WString buffer(size / sizeof(WCHAR) + 1, WCHAR{});
    status = RegQueryValueExW(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status == ERROR_SUCCESS) {
        value.assign(buffer.data(), wcsnlen(buffer.data(), size / sizeof(WCHAR)));
    }
    return status;
}

LSTATUS RegKey::SetQWORDValue(std::uint64_t value, const WCHAR* name) const {
    return RegSetValueExW(m_key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LSTATUS RegKey::EnumKey(DWORD index, WString& name) const {
    WCHAR buffer[KEY_NAME_CAPACITY];
    DWORD length = KEY_NAME_CAPACITY;
    const LSTATUS status = RegEnumKeyExW(m_key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) {
        name.assign(buffer, length);
    }
    return status;
}

LSTATUS RegKey::DeleteKeyRecursive(const WCHAR* subkey) const {
    RegKey key;
    LSTATUS status = key.Open(m_key, subkey, KEY_ALL_ACCESS);
    for (WString child; status == ERROR_SUCCESS && key.EnumKey(0, child) == ERROR_SUCCESS;) {
        status = key.DeleteKeyRecursive(child.c_str());
    }
    key.Close();
    return status == ERROR_SUCCESS ? RegDeleteKeyW(m_key, subkey) : status;
}

bool ReadHklmDWORD(DWORD& value, const WString& keyPath, const WString& name) {
    RegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, keyPath.c_str(), KEY_READ) == ERROR_SUCCESS &&
           key.QueryDWORDValue(value, name.c_str()) == ERROR_SUCCESS;
}

LSTATUS WriteRegQWORD(HKEY parent, const WCHAR* subkey, std::uint64_t value, const WCHAR* name) {
    RegKey key;
    const LSTATUS status = key.Create(parent, subkey);
    return status == ERROR_SUCCESS ? key.SetQWORDValue(value, name) : status;
}

}  // namespace oxel
