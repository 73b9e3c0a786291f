/*
 * Sets owners and access lists through the Windows security functions and reads the owner back,
 * since a call may succeed without effect. Give writes a new list to each item of a tree, LetWrite
 * replaces one group's entry in an existing list, and GiveToAnotherUser changes the owner alone
 * once a privilege is enabled. Failures go through Check as std::system_error, and Give turns two
 * of the codes into false. The object itself changes nothing, so its State is empty.
 */
#include "support/AdministratorsFiles.h"

#include <windows.h>

#include <aclapi.h>

#include <array>
#include <memory>
#include <system_error>

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

// Executing is included because on a folder the same right lets a user pass through it.
constexpr DWORD READ_RIGHTS = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// Takes the code as an argument because the access list functions return it, while others leave it
// in GetLastError.
void Check(DWORD error, const char* what) {
    if (error != ERROR_SUCCESS) {
        throw std::system_error(static_cast<int>(error), std::system_category(), what);
    }
}

/// A well-known account or group.
class Sid {
public:
    explicit Sid(WELL_KNOWN_SID_TYPE type) {
        // Goes in as the room in the buffer, which is enough for any SID, and comes back as the
        // length used.
        DWORD size = sizeof m_bytes;
        if (!CreateWellKnownSid(type, nullptr, m_bytes.data(), &size)) {
            Check(GetLastError(), "CreateWellKnownSid");
        }
    }
    // Points into this object, which must therefore outlive every entry and call that uses the
    // pointer.
    [[nodiscard]] PSID Get() { return m_bytes.data(); }

private:
    std::array<BYTE, SECURITY_MAX_SID_SIZE> m_bytes{};
};

// For the lists and descriptors that the system allocates and leaves to the caller to free with
// LocalFree.
struct LocalMemory {
    void operator()(void* memory) const { LocalFree(memory); }
};

// TRUSTEE_IS_SID makes the system read the string field as a PSID, hence the cast. SET_ACCESS
// replaces what a list already grants this account instead of adding to it.
EXPLICIT_ACCESS_W Entry(DWORD rights, Sid& whom, DWORD inheritance) {
    return {rights,
            SET_ACCESS,
            inheritance,
            {nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_SID, TRUSTEE_IS_GROUP, static_cast<WCHAR*>(whom.Get())}};
}

/// Owned by the Administrators; SYSTEM and they may do anything, Everyone only read. A folder hands that on.
void GiveOne(const fs::path& path) {
    Sid system(WinLocalSystemSid);
    Sid administrators(WinBuiltinAdministratorsSid);
    Sid everyone(WinWorldSid);
    const DWORD inheritance = fs::is_directory(path) ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
    std::array entries{Entry(GENERIC_ALL, system, inheritance), Entry(GENERIC_ALL, administrators, inheritance),
                       Entry(READ_RIGHTS, everyone, inheritance)};
    ACL* made = nullptr;
    // No old list is passed in, so whatever the file allowed before is dropped.
    Check(SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &made), "SetEntriesInAclW");
    const std::unique_ptr<ACL, LocalMemory> acl(made);
    // The protected flag keeps out entries from the parent folder, which could otherwise let
    // others write.
    Check(SetNamedSecurityInfoW(
              const_cast<WCHAR*>(path.c_str()), SE_FILE_OBJECT,
              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
              administrators.Get(), nullptr, acl.get(), nullptr),
          "SetNamedSecurityInfoW");
}

bool OwnedByAdministrators(const fs::path& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Check(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                nullptr, &descriptor),
          "GetNamedSecurityInfoW");
    // owner points into the descriptor and is valid only until this frees it.
    const std::unique_ptr<void, LocalMemory> release(descriptor);
    return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
}

/// Lets this process give a file to another, as a restore does.
bool EnableRestorePrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        return false;
    }
    TOKEN_PRIVILEGES privileges{.PrivilegeCount = 1, .Privileges = {{.Attributes = SE_PRIVILEGE_ENABLED}}};
    // AdjustTokenPrivileges also succeeds when the token lacks the privilege, so the last error
    // decides. It must be read straight after that call, before CloseHandle can change it.
    const bool enabled = LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &privileges.Privileges[0].Luid) &&
                         AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                         GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED
    CloseHandle(token);
    return enabled;
}

}  // namespace

/// What a test makes takes its rights from the folder that it is in.
struct AdministratorsFiles::State {};

AdministratorsFiles::AdministratorsFiles() : m_state(std::make_unique<State>()) {}

AdministratorsFiles::~AdministratorsFiles() = default;

// Setting the owner takes an administrator's token; Wine answers success but keeps its user as every file's owner.
bool AdministratorsFiles::Give(const fs::path& tree) {
    try {
        // The iterator leaves out the root, so it is done first. Each item below needs a call of
        // its own, because an owner is not inherited from the folder.
        GiveOne(tree);
        if (fs::is_directory(tree)) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
                GiveOne(entry.path());
            }
        }
    } catch (const std::system_error& error) {
        // These two codes mean that this process may not make the change, which a test can skip
        // on. Others, such as that of a missing path, are thrown on.
        if (error.code().value() == ERROR_INVALID_OWNER || error.code().value() == ERROR_ACCESS_DENIED) {
            return false;
        }
        throw;
    }
    return OwnedByAdministrators(tree);
}

const char* AdministratorsFiles::WhatGiveNeeds() {
    return "files owned by the Administrators, which Wine does not keep (SetNamedSecurityInfoW succeeds, and the "
           "owner stays Wine's user)";
}

void AdministratorsFiles::LetWrite(const fs::path& path, OtherWriters whom, bool allowed) {
    Sid writers(whom == OtherWriters::Group ? WinBuiltinUsersSid : WinWorldSid);
    ACL* current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Check(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                                nullptr, &descriptor),
          "GetNamedSecurityInfoW");
    const std::unique_ptr<void, LocalMemory> release(descriptor);
    // Without allowed the entry still grants reading and executing. Since it replaces the group's
    // old entry, writing is taken away and the rest stays.
    EXPLICIT_ACCESS_W entry = Entry(READ_RIGHTS | (allowed ? FILE_GENERIC_WRITE : 0), writers, NO_INHERITANCE);
    ACL* made = nullptr;
    // Passing the current list keeps the entries of the other accounts.
    Check(SetEntriesInAclW(1, &entry, current, &made), "SetEntriesInAclW");
    const std::unique_ptr<ACL, LocalMemory> acl(made);
    // The result is protected too, so that entries inherited from the folder do not come back
    // beside the new one. The owner is left alone.
    Check(SetNamedSecurityInfoW(const_cast<WCHAR*>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                acl.get(), nullptr),
          "SetNamedSecurityInfoW");
}

// Under Wine every file stays its user's, who is no administrator's account.
bool AdministratorsFiles::GiveToAnotherUser(const fs::path& path) {
    if (!EnableRestorePrivilege()) {
        return false;
    }
    Sid users(WinBuiltinUsersSid);
    Check(SetNamedSecurityInfoW(const_cast<WCHAR*>(path.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                users.Get(), nullptr, nullptr, nullptr),
          "SetNamedSecurityInfoW");
    // Reads the owner back, so that a call that succeeded without changing it gives false.
    return !OwnedByAdministrators(path);
}

}  // namespace oxel::test
