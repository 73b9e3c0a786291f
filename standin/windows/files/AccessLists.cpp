// Access-control lists, as file modes.
#include <aclapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <span>

#include "standin/windows/core/Errors.h"
#include "standin/windows/files/FileFacts.h"

using namespace oxel;
using namespace oxel::standin;

struct ACL {
    mode_t mode;  ///< Read and write bits only.
};

namespace {

constexpr mode_t READ_BITS = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t EXECUTE_BITS = S_IXUSR | S_IXGRP | S_IXOTH;

bool IsEveryone(const TRUSTEE_W& trustee) {
    constexpr SID_IDENTIFIER_AUTHORITY WORLD = SECURITY_WORLD_SID_AUTHORITY;
    const auto* sid = reinterpret_cast<const SID*>(trustee.ptstrName);
    return std::ranges::equal(sid->IdentifierAuthority.Value, WORLD.Value);
}

mode_t ModeOf(const EXPLICIT_ACCESS_W& entry) {
    const DWORD rights = entry.grfAccessPermissions;
    const mode_t granted = ((rights & (GENERIC_ALL | GENERIC_READ)) ? READ_BITS : 0) |
                           ((rights & (GENERIC_ALL | GENERIC_WRITE)) ? WRITE_BITS : 0);
    return IsEveryone(entry.Trustee) ? granted : granted & S_IRWXU;
}

}  // namespace

DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, ACL* oldAcl, ACL** newAcl) {
    if (const std::optional<DWORD> error = InjectedError(__func__)) {
        return *error;
    }
    *newAcl = static_cast<ACL*>(LocalAlloc(LPTR, sizeof(ACL)));
    if (!*newAcl) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    (*newAcl)->mode = oldAcl ? oldAcl->mode : 0;
    for (const EXPLICIT_ACCESS_W& entry : std::span(entries, count)) {
        (*newAcl)->mode |= ModeOf(entry);
    }
    return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(WCHAR* path, SE_OBJECT_TYPE, DWORD information, PSID, PSID, ACL* dacl, ACL*) {
    if (information != DACL_SECURITY_INFORMATION) {
        return ERROR_NOT_SUPPORTED;
    }
    const WStringView name = ViewOrEmpty<WCHAR>(path);
    const Descriptor file = FaultInjected(__func__, name) ? Descriptor() : Pin(name);
    const std::optional<FileFacts> facts = file ? FactsOf(file) : std::nullopt;
    if (!facts) {
        return GetLastError();
    }
    if (facts->Has(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
        return ERROR_ACCESS_DENIED;  // A link put in a file's place must not open its target to everyone.
    }
    const mode_t mode = dacl ? dacl->mode : READ_BITS | WRITE_BITS;  // No list at all allows everything.
    const mode_t search = facts->Has(FILE_ATTRIBUTE_DIRECTORY) ? mode >> 2 & EXECUTE_BITS : 0;
    return ChangeMode(file, mode | search) ? DWORD{ERROR_SUCCESS} : GetLastError();
}
