// The registry calls. A fault's subject is the subkey or the value's name.

#include <algorithm>
#include <utility>

#include "platform/WString.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/core/HandleTable.h"
#include "standin/windows/registry/Hive.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

// What a key handle stands for. It holds a path and no pointer into the hive, because the hive is
// read anew for each call and the key may be gone by then.
struct OpenKey final : KernelObject {
    OpenKey(WString keyPath, REGSAM grantedAccess) : path(std::move(keyPath)), access(grantedAccess) {}

    const WString path;
    const REGSAM access;
};

/// What every call does first: meets an injected fault, checks the handle and its rights, and finds its key in the
/// hive. Then it runs `action(hive, path of the key)`.
template <class Action>
LSTATUS OnKey(LSTATUS (*accessHive)(const HiveAction&), const char* call, const WCHAR* subject, HKEY handle,
              REGSAM neededAccess, Action action) {
    if (const auto error = InjectedError(call, ViewOrEmpty(subject))) {
        return static_cast<LSTATUS>(*error);
    }
    // The root's handle is a constant that is not in the handle table, so it gets a passing object
    // with the empty path and full access. A handle to another kind of object gives null in the
    // cast.
    const auto key = handle == HKEY_LOCAL_MACHINE ? std::make_shared<OpenKey>(WString(), KEY_ALL_ACCESS)
                                                  : std::dynamic_pointer_cast<OpenKey>(FindObject(handle));
    if (!key) {
        return ERROR_INVALID_HANDLE;
    }
    // All the needed bits must be there, not just one of them. Callers that pass 0 ask for no
    // rights.
    if ((key->access & neededAccess) != neededAccess) {
        return ERROR_ACCESS_DENIED;
    }
    // The key may have been deleted since its handle was opened. Because of this check, actions
    // may use `hive.at(path)` without it throwing.
    return accessHive(
        [&](Hive& hive) { return hive.contains(key->path) ? action(hive, key->path) : ERROR_KEY_DELETED; });
}

// Builds a path in the form the hive uses: no backslash in front, none doubled, one at the end.
// Joining "SOFTWARE\" and "\Quorvane\\OXEL" gives "SOFTWARE\Quorvane\OXEL\", and an empty subkey
// gives the parent's path unchanged.
WString Join(WString path, const WCHAR* subkey) {
    for (const WCHAR character : WString(ViewOrEmpty(subkey)) + u'\\') {
        if (character != u'\\' || !(path.empty() || path.ends_with(u'\\'))) {
            path += character;
        }
    }
    return path;
}

// Finds the direct children by going through all paths. Below "SOFTWARE\", the path
// "SOFTWARE\Quorvane\" leaves "Quorvane\", whose one backslash is its last character, so it
// counts. "SOFTWARE\Quorvane\OXEL\" has an earlier backslash and does not, and the parent itself
// leaves nothing.
std::vector<WString> ChildNames(const Hive& hive, WStringView parent) {
    std::vector<WString> names;
    for (const auto& [path, values] : hive) {
        const WStringView rest = WStringView(path).substr(std::min(parent.size(), path.size()));
        const bool isOneName = !rest.empty() && rest.find(u'\\') == rest.size() - 1;
        // The rest was cut off by length alone, so the front must be compared too: for the parent
        // "A\", the path "B\C\" also leaves "C\".
        if (isOneName && CompareNoCase(path.substr(0, parent.size()), parent) == 0) {
            names.emplace_back(rest.substr(0, rest.size() - 1));
        }
    }
    return names;
}

// The access is recorded as it was asked for, and OnKey checks it at each later call.
LSTATUS HandOut(WString path, REGSAM access, HKEY* key) {
    *key = static_cast<HKEY>(AddHandle(std::make_shared<OpenKey>(std::move(path), access)));
    return *key ? ERROR_SUCCESS : ERROR_NO_SYSTEM_RESOURCES;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY parent, const WCHAR* subkey, DWORD, REGSAM access, HKEY* key) {
    *key = nullptr;
    return OnKey(ReadHive, __func__, subkey, parent, 0, [&](const Hive& hive, const WString& parentPath) {
        const WString path = Join(parentPath, subkey);
        return hive.contains(path) ? HandOut(path, access, key) : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegCreateKeyExW(HKEY parent, const WCHAR* subkey, DWORD, WCHAR*, DWORD, REGSAM access,
                        const SECURITY_ATTRIBUTES*, HKEY* key, DWORD* disposition) {
    *key = nullptr;
    WString path;
    // The path is kept outside the action, because the handle is made only after ChangeHive has
    // succeeded. No handle is given out for a key that could not be saved.
    const LSTATUS status = OnKey(ChangeHive, __func__, subkey, parent, 0, [&](Hive& hive, const WString& parentPath) {
        path = Join(parentPath, subkey);
        // This must be asked before the loop below adds the key.
        if (disposition) {
            *disposition = hive.contains(path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        }
        // Adds the missing parents too: for "A\B\" it stops at both backslashes and adds "A\",
        // then "A\B\". Keys that exist keep their values.
        for (std::size_t end = path.find(u'\\'); end != path.npos; end = path.find(u'\\', end + 1)) {
            hive.try_emplace(path.substr(0, end + 1));
        }
        return ERROR_SUCCESS;
    });
    return status == ERROR_SUCCESS ? HandOut(path, access, key) : status;
}

LSTATUS RegCloseKey(HKEY key) {
    // Closing the root succeeds without doing anything, as it has no entry in the handle table.
    return key == HKEY_LOCAL_MACHINE || RemoveHandleOf<OpenKey>(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegDeleteKeyW(HKEY parent, const WCHAR* subkey) {
    return OnKey(ChangeHive, __func__, subkey, parent, 0, [&](Hive& hive, const WString& parentPath) {
        const WString path = Join(parentPath, subkey);
        // The root cannot be deleted, nor can a key that has subkeys, which would otherwise stay
        // in the hive without a parent.
        if (path.empty() || !ChildNames(hive, path).empty()) {
            return ERROR_ACCESS_DENIED;
        }
        return hive.erase(path) != 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD*, WCHAR* keyClass, DWORD*,
                      FILETIME* lastWrite) {
    if (keyClass || lastWrite) {
        return ERROR_NOT_SUPPORTED;
    }
    return OnKey(ReadHive, __func__, nullptr, key, KEY_ENUMERATE_SUB_KEYS, [&](const Hive& hive, const WString& path) {
        // The names are collected anew for each call, so an index holds only while the keys stay
        // the same. After child 0 is deleted, the former child 1 has index 0.
        const std::vector<WString> names = ChildNames(hive, path);
        if (index >= names.size()) {
            return ERROR_NO_MORE_ITEMS;
        }
        // On entry the length counts room for the terminator, on return it does not: a name of 4
        // characters needs 5 and reports 4. When the room is too small, the length is left as it
        // was.
        if (names[index].size() >= *nameLength) {
            return ERROR_MORE_DATA;
        }
        *nameLength = static_cast<DWORD>(names[index].size());
        std::copy_n(names[index].c_str(), *nameLength + 1, name);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    return OnKey(ReadHive, __func__, name, key, KEY_QUERY_VALUE, [&](const Hive& hive, const WString& path) {
        const RegistryValues& values = hive.at(path);
        const auto found = values.find(ViewOrEmpty(name));
        if (found == values.end()) {
            return ERROR_FILE_NOT_FOUND;
        }
        const RegistryValue& value = found->second;
        if (type) {
            *type = value.type;
        }
        // The size is replaced by the needed one before the check, so a caller whose buffer is too
        // small learns what to allocate. Null data asks for the size alone. Data without a size
        // counts as no room.
        const DWORD capacity = size ? std::exchange(*size, static_cast<DWORD>(value.data.size())) : 0;
        if (data && capacity < value.data.size()) {
            return ERROR_MORE_DATA;
        }
        if (data) {
            std::ranges::copy(value.data, data);
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return OnKey(ChangeHive, __func__, name, key, KEY_SET_VALUE, [&](Hive& hive, const WString& path) {
        // Replaces both the type and the data of an existing value. A name that differs only in
        // case finds the same value, which keeps its first spelling.
        hive.at(path)[WString(ViewOrEmpty(name))] = {type, {data, data + size}};
        return ERROR_SUCCESS;
    });
}
