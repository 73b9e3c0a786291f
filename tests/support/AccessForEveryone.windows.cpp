/*
 * Reads a file's access list and sums up what its allowing entries for Everyone grant. The masks
 * of those entries are joined, mapped to file rights and compared with the full sets for reading
 * and writing. A failure to fetch the list or to build the SID is thrown as std::system_error.
 */
#include "support/AccessForEveryone.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <system_error>

namespace oxel::test {
namespace {

/// What the allowing entries of the list that name the SID grant, with generic rights mapped onto a file's own.
ACCESS_MASK GrantedTo(const ACL& list, PSID sid) {
    ACCESS_MASK granted = 0;
    for (DWORD index = 0; index < list.AceCount; ++index) {
        void* entry = nullptr;
        if (GetAce(const_cast<ACL*>(&list), index, &entry) &&
            static_cast<const ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            // The SID lies inside the entry itself and begins at SidStart, so the address of that
            // field serves as the PSID.
            if (EqualSid(&allowed->SidStart, sid)) {
                granted |= allowed->Mask;
            }
        }
    }
    GENERIC_MAPPING file{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    // Generic rights such as GENERIC_READ are bits of their own. Unmapped, they would not match
    // the FILE_GENERIC sets that the caller compares with.
    MapGenericMask(&granted, &file);
    return granted;
}

bool Grants(ACCESS_MASK granted, ACCESS_MASK rights) {
    // Every wanted bit must be there; a mask with part of the read rights does not count as
    // reading.
    return (granted & rights) == rights;
}

}  // namespace

EveryonesAccess AccessForEveryone(WStringView path) {
    const WString file(path);
    ACL* list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (const DWORD error = GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                  nullptr, &list, nullptr, &descriptor)) {
        throw std::system_error(static_cast<int>(error), std::system_category(), "GetNamedSecurityInfoW");
    }
    // list points into the descriptor, so the descriptor alone is freed, and only after the list
    // has been read.
    const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, LocalFree);
    if (list == nullptr) {
        return EveryonesAccess::Change;  // no list at all lets everybody do anything
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "AllocateAndInitializeSid");
    }
    const std::unique_ptr<void, decltype(&FreeSid)> ownedSid(everyone, FreeSid);
    const ACCESS_MASK granted = GrantedTo(*list, everyone);
    if (Grants(granted, FILE_GENERIC_READ | FILE_GENERIC_WRITE)) {
        return EveryonesAccess::Change;
    }
    return Grants(granted, FILE_GENERIC_READ) ? EveryonesAccess::Read : EveryonesAccess::None;
}

}  // namespace oxel::test
