#include "scanmanager/rescuedisk/AdministratorsOnly.h"

#include <aclapi.h>
#include <windows.h>

#include "platform/Log.h"
#include "platform/ScopeExit.h"

namespace oxel {
namespace {

/// What lets its holder change what a file holds or what a folder lists, or give himself that right: also deleting
/// or renaming it, which puts another in its place, and its attributes and extended attributes, which change how it
/// is opened.
constexpr ACCESS_MASK WRITE_RIGHTS = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                     FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                     GENERIC_ALL;

bool IsAdministrator(PSID sid) {
    return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

}  // namespace

bool AnotherMayWrite(ACL* dacl) {
    if (dacl == nullptr) {
        return true;  // No list at all allows everybody everything.
    }
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(dacl, index, &entry)) {
            return true;
        }
        const auto* const header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
            continue;
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            return true;  // Whom an entry of another kind allows is not read here.
        }
        auto* const allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & WRITE_RIGHTS) != 0 && !IsAdministrator(&allowed->SidStart)) {
            return true;
        }
    }
    return false;
}

bool IsAdministratorsOnly(const WString& path) {
    PSID owner = nullptr;
    ACL* dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        LOG_ERROR << "GetNamedSecurityInfo fail. error = " << error << ", path = " << path;
        return false;
    }
    const ScopeExit release([descriptor] { LocalFree(descriptor); });
    if (!IsAdministrator(owner)) {
        LOG_ERROR << "Owned by another than SYSTEM or the Administrators: " << path;
        return false;
    }
    if (AnotherMayWrite(dacl)) {
        LOG_ERROR << "Writable by others than SYSTEM and the Administrators: " << path;
        return false;
    }
    return true;
}

}  // namespace oxel
