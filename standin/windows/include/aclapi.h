// The security of files. Here it is their owners and modes: standin/windows/files/AccessLists.cpp tells how.
#pragma once

#include <windows.h>

inline constexpr DWORD OWNER_SECURITY_INFORMATION = 0x1;
inline constexpr DWORD DACL_SECURITY_INFORMATION = 0x4;
inline constexpr DWORD SUB_CONTAINERS_AND_OBJECTS_INHERIT = 0x3;

enum SE_OBJECT_TYPE { SE_FILE_OBJECT = 1 };
enum ACCESS_MODE { SET_ACCESS = 2 };
enum MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE };
enum TRUSTEE_FORM { TRUSTEE_IS_SID };
enum TRUSTEE_TYPE { TRUSTEE_IS_GROUP = 2, TRUSTEE_IS_WELL_KNOWN_GROUP = 5 };

struct TRUSTEE_W {
    TRUSTEE_W* pMultipleTrustee;
    MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
    TRUSTEE_FORM TrusteeForm;
    TRUSTEE_TYPE TrusteeType;
    WCHAR* ptstrName;
};

struct EXPLICIT_ACCESS_W {
    DWORD grfAccessPermissions;
    ACCESS_MODE grfAccessMode;
    DWORD grfInheritance;
    TRUSTEE_W Trustee;
};

extern "C" {
/// The caller releases the new list with `LocalFree`.
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, ACL* oldAcl, ACL** newAcl);
DWORD SetNamedSecurityInfoW(WCHAR* path, SE_OBJECT_TYPE type, DWORD information, PSID owner, PSID group, ACL* dacl,
                            ACL* sacl);
/// Only the owner and the list. The caller releases the descriptor, in which they lie, with `LocalFree`.
DWORD GetNamedSecurityInfoW(const WCHAR* path, SE_OBJECT_TYPE type, DWORD information, PSID* owner, PSID* group,
                            ACL** dacl, ACL** sacl, PSECURITY_DESCRIPTOR* descriptor);
}
