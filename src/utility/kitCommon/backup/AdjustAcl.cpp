#include "utility/kitCommon/backup/AdjustAcl.h"

#include <aclapi.h>

#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/ScopeExit.h"

namespace oxel {
namespace {

using ScopedSid = std::unique_ptr<void, decltype(&FreeSid)>;

ScopedSid MakeSid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second) {
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid)) {
        LOG_ERROR << "AllocateAndInitializeSid error = " << GetLastError();
    }
    return {sid, FreeSid};
}

EXPLICIT_ACCESS_W Grant(DWORD rights, TRUSTEE_TYPE type, const ScopedSid& sid) {
    return {rights,
            SET_ACCESS,
            SUB_CONTAINERS_AND_OBJECTS_INHERIT,
            {nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_SID, type, static_cast<WCHAR*>(sid.get())}};
}

DWORD SetDacl(WString& path, ACL* dacl) {
    return SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                 nullptr);
}

bool SetEntries(WString& path, std::vector<EXPLICIT_ACCESS_W> entries) {
    ACL* acl = nullptr;
    if (const DWORD error = SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &acl)) {
        LOG_ERROR << "SetEntriesInAcl fail. error = " << error;
        return false;
    }
    const ScopeExit freeAcl([acl] { LocalFree(acl); });
    if (const DWORD error = SetDacl(path, acl)) {
        LOG_ERROR << "SetNamedSecurityInfo fail. error = " << error;
        return false;
    }
    return true;
}

bool ReplaceAcl(WString& path, bool restricted) {
    if (const DWORD error = SetDacl(path, nullptr)) {
        LOG_ERROR << "Erase Acl fail. error = " << error;
        return false;
    }
    const ScopedSid everyone = MakeSid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0);
    if (!everyone) {
        return false;
    }
    if (!restricted) {
        return SetEntries(path, {Grant(GENERIC_ALL, TRUSTEE_IS_WELL_KNOWN_GROUP, everyone)});
    }
    const ScopedSid administrators =
        MakeSid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    return administrators && SetEntries(path, {Grant(GENERIC_READ, TRUSTEE_IS_WELL_KNOWN_GROUP, everyone),
                                               Grant(GENERIC_ALL, TRUSTEE_IS_GROUP, administrators)});
}

}  // namespace

bool AdjustDirectoryAcl(WString path, bool restricted) {
    LOG_TRACE << "==> AdjustDirectoryAcl,pwszPath = " << path << ", bRestrict = " << restricted;
    const bool adjusted = ReplaceAcl(path, restricted);
    LOG_TRACE << "<== AdjustDirectoryAcl," << adjusted;
    return adjusted;
}

}  // namespace oxel
