// Access-control lists, as file modes. A list that is set makes Everyone the group and the others, and anybody else
// the owner; a list that is read has an entry for the owner, one for the group and one for Everyone.
#include <aclapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <vector>

#include "standin/windows/Accounts.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/FileFacts.h"
#include "standin/windows/security/Tokens.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

constexpr mode_t READ_BITS = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t EXECUTE_BITS = S_IXUSR | S_IXGRP | S_IXOTH;

constexpr SID_IDENTIFIER_AUTHORITY WORLD = SECURITY_WORLD_SID_AUTHORITY;
// An entry's SID starts inside the structure, so its size is this offset plus the SID's length,
// not the size of the structure.
constexpr std::size_t SID_OFFSET = offsetof(ACCESS_ALLOWED_ACE, SidStart);

// The variable below is wider than uid_t, so this value equals no user id, not even the highest.
constexpr long long NOBODY = -1;
std::atomic<long long> g_administratorsUser = NOBODY;

// One allow entry before it is laid out in a list: the bytes of the SID and the rights it gets.
struct Grant {
    std::vector<BYTE> sid;
    ACCESS_MASK rights;
};

// Decides by the identifier authority alone; the sub-authorities are not looked at.
bool IsEveryone(PSID sid) {
    return std::ranges::equal(static_cast<const SID*>(sid)->IdentifierAuthority.Value, WORLD.Value);
}

// Must agree with what WriteAcl writes, because callers allocate by it and GetNamedSecurityInfoW
// puts the owner's SID right behind. A single 12-byte SID makes a 20-byte entry and, with the
// 8-byte header, a list of 28 bytes.
std::size_t SizeOf(const std::vector<Grant>& grants) {
    std::size_t size = sizeof(ACL);
    for (const Grant& grant : grants) {
        size += SID_OFFSET + grant.sid.size();
    }
    return size;
}

/// Into a block of `SizeOf(grants)` bytes.
void WriteAcl(const std::vector<Grant>& grants, std::byte* block) {
    const ACL header{ACL_REVISION, 0, static_cast<WORD>(SizeOf(grants)), static_cast<WORD>(grants.size()), 0};
    std::memcpy(block, &header, sizeof header);
    std::byte* at = block + sizeof header;
    for (const Grant& grant : grants) {
        const ACE_HEADER entry{ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<WORD>(SID_OFFSET + grant.sid.size())};
        // Entries vary in length with their SIDs, so they are packed by copying. AceSize has to
        // cover the whole entry, as GetAce steps from one to the next by it.
        std::memcpy(at, &entry, sizeof entry);
        std::memcpy(at + offsetof(ACCESS_ALLOWED_ACE, Mask), &grant.rights, sizeof grant.rights);
        std::memcpy(at + SID_OFFSET, grant.sid.data(), grant.sid.size());
        at += entry.AceSize;
    }
}

/// The rights of one class of the mode, from its three bits.
ACCESS_MASK RightsOf(mode_t bits) {
    // Only the lowest three bits count, so GrantsOf shifts the class it wants down to them. With
    // mode 0750 the owner's 7 gives all three groups of rights, the group's 5 gives reading and
    // executing, and the 0 for the others gives none.
    return ((bits & S_IROTH) != 0 ? FILE_READ_DATA | FILE_READ_ATTRIBUTES : 0) |
           ((bits & S_IWOTH) != 0 ? FILE_WRITE_DATA | FILE_APPEND_DATA : 0) |
           ((bits & S_IXOTH) != 0 ? FILE_EXECUTE : 0);
}

// While a ScopedAdministratorsUser names this user, its files appear to belong to the
// Administrators group. User 0 is exempt and goes through SidOfUser.
std::vector<BYTE> SidOfOwner(uid_t user) {
    return user != 0 && user == g_administratorsUser
               ? MakeSid(SECURITY_NT_AUTHORITY, std::array{SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS})
               : SidOfUser(user);
}

/// The owner may always change the mode.
std::vector<Grant> GrantsOf(const FileFacts& facts) {
    std::vector<Grant> grants{{SidOfOwner(facts.owner), RightsOf(facts.mode >> 6) | WRITE_DAC},
                              {SidOfGroup(facts.group), RightsOf(facts.mode >> 3)},
                              {MakeSid(WORLD, std::array{DWORD{SECURITY_WORLD_RID}}), RightsOf(facts.mode)}};
    // A class without rights gets no entry, so mode 0600 yields the owner's alone. The owner's
    // entry stays even for mode 0, since WRITE_DAC keeps its rights from being zero.
    std::erase_if(grants, [](const Grant& grant) { return grant.rights == 0; });
    return grants;
}

// Only the generic rights add bits. Everyone's entry keeps them for all three classes, any other
// is cut down to the owner's: GENERIC_READ for Everyone gives 0444, GENERIC_ALL for another SID
// gives 0600, and a list with both ends as 0644.
mode_t ModeOf(const ACCESS_ALLOWED_ACE& entry) {
    const DWORD rights = entry.Mask;
    const mode_t granted = ((rights & (GENERIC_ALL | GENERIC_READ)) != 0 ? READ_BITS : 0) |
                           ((rights & (GENERIC_ALL | GENERIC_WRITE)) != 0 ? WRITE_BITS : 0);
    return IsEveryone(const_cast<DWORD*>(&entry.SidStart)) ? granted : granted & S_IRWXU;
}

}  // namespace

// The exchange returns the user that was set before, which the destructor puts back, so nested
// scopes have to end in reverse order.
ScopedAdministratorsUser::ScopedAdministratorsUser(uid_t user) : m_previous(g_administratorsUser.exchange(user)) {}

ScopedAdministratorsUser::~ScopedAdministratorsUser() {
    g_administratorsUser = m_previous;
}

/// Only a new list is made: the module never adds to an old one.
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, ACL* oldAcl, ACL** newAcl) {
    // This call reports errors as its result, hence InjectedError and not FaultInjected, which
    // would set the last error.
    if (const std::optional<DWORD> error = InjectedError(__func__)) {
        return *error;
    }
    if (oldAcl != nullptr) {
        return ERROR_NOT_SUPPORTED;
    }
    std::vector<Grant> grants;
    for (const EXPLICIT_ACCESS_W& entry : std::span(entries, count)) {
        grants.push_back({SidBytes(entry.Trustee.ptstrName), entry.grfAccessPermissions});
    }
    // The block passes to the caller, who releases it with LocalFree.
    auto* const block = static_cast<std::byte*>(LocalAlloc(LPTR, SizeOf(grants)));
    if (!block) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    WriteAcl(grants, block);
    *newAcl = reinterpret_cast<ACL*>(block);
    return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(WCHAR* path, SE_OBJECT_TYPE, DWORD information, PSID, PSID, ACL* dacl, ACL*) {
    if (information != DACL_SECURITY_INFORMATION) {
        return ERROR_NOT_SUPPORTED;
    }
    const WStringView name = ViewOrEmpty<WCHAR>(path);
    // An injected fault leaves the descriptor empty and so takes the same way out as a failed Pin:
    // no facts, and the last error as the result. The checks and the change of mode below share
    // this descriptor, so the path is resolved once.
    const Descriptor file = FaultInjected(__func__, name) ? Descriptor() : Pin(name);
    const std::optional<FileFacts> facts = file ? FactsOf(file) : std::nullopt;
    if (!facts) {
        return GetLastError();
    }
    if (facts->Has(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
        return ERROR_ACCESS_DENIED;  // A link put in a file's place must not open its target to everyone.
    }
    mode_t mode = READ_BITS | WRITE_BITS;  // No list at all allows everything.
    if (dacl) {
        // An empty list, unlike a missing one, allows nothing.
        mode = 0;
        for (DWORD index = 0; index < dacl->AceCount; ++index) {
            void* entry = nullptr;
            GetAce(dacl, index, &entry);
            mode |= ModeOf(*static_cast<const ACCESS_ALLOWED_ACE*>(entry));
        }
    }
    // A directory can be entered only with its execute bits, so each class that may read gets its
    // own. Shifting by two moves a read bit onto the execute bit of the same class, and the mask
    // drops the rest: 0644 gives 0111, and the directory ends as 0755.
    const mode_t search = facts->Has(FILE_ATTRIBUTE_DIRECTORY) ? mode >> 2 & EXECUTE_BITS : 0;
    return ChangeMode(file, mode | search) ? DWORD{ERROR_SUCCESS} : GetLastError();
}

/// Describes a link itself. The owner and the list lie in the one block that the caller frees.
DWORD GetNamedSecurityInfoW(const WCHAR* path, SE_OBJECT_TYPE, DWORD information, PSID* owner, PSID* group, ACL** dacl,
                            ACL** sacl, PSECURITY_DESCRIPTOR* descriptor) {
    // The descriptor is required because it is the pointer by which the caller frees the block;
    // the owner and the list only point into it.
    if ((information & ~(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION)) != 0 || group || sacl ||
        !descriptor) {
        return ERROR_NOT_SUPPORTED;
    }
    const WStringView name = ViewOrEmpty<WCHAR>(path);
    const Descriptor file = FaultInjected(__func__, name) ? Descriptor() : Pin(name);
    const std::optional<FileFacts> facts = file ? FactsOf(file) : std::nullopt;
    if (!facts) {
        return GetLastError();
    }
    const std::vector<Grant> grants = GrantsOf(*facts);
    const std::vector<BYTE> ownerSid = SidOfOwner(facts->owner);
    const std::size_t listSize = SizeOf(grants);
    auto* const block = static_cast<std::byte*>(LocalAlloc(LPTR, listSize + ownerSid.size()));
    if (!block) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    WriteAcl(grants, block);
    std::memcpy(block + listSize, ownerSid.data(), ownerSid.size());
    StoreIfWanted(dacl, reinterpret_cast<ACL*>(block));
    StoreIfWanted(owner, static_cast<PSID>(block + listSize));
    *descriptor = block;
    return ERROR_SUCCESS;
}

BOOL GetAce(ACL* acl, DWORD index, void** ace) {
    if (!acl || index >= acl->AceCount) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    auto* at = reinterpret_cast<std::byte*>(acl) + sizeof(ACL);
    // Entries have no fixed size, so the one at the index is reached by stepping over those before
    // it. Index 0 takes no step and gives the entry right behind the header.
    for (; index > 0; --index) {
        ACE_HEADER header{};
        std::memcpy(&header, at, sizeof header);
        at += header.AceSize;
    }
    *ace = at;
    return TRUE;
}
