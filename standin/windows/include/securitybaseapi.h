// Security identifiers, tokens and privileges.
#pragma once

#include <minwindef.h>

#include <cstddef>

struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};

struct SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[1];  ///< `SubAuthorityCount` of them.
};
using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using ACCESS_MASK = DWORD;

// clang-format off
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}
// clang-format on

inline constexpr BYTE SID_REVISION = 1;
inline constexpr DWORD SECURITY_WORLD_RID = 0;
inline constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};

struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
};

enum TOKEN_INFORMATION_CLASS { TokenUser = 1 };

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];  ///< `PrivilegeCount` of them.
};

inline constexpr DWORD TOKEN_QUERY = 0x8;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x20;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 2;

#define SE_DEBUG_NAME TEXT("SeDebugPrivilege")

enum WELL_KNOWN_SID_TYPE { WinLocalSystemSid = 22, WinBuiltinAdministratorsSid = 26 };

/// Its entries follow it.
struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;  ///< With the entries.
    WORD AceCount;
    WORD Sbz2;
};

inline constexpr BYTE ACL_REVISION = 2;

struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
};

inline constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
inline constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;
inline constexpr BYTE INHERIT_ONLY_ACE = 0x8;

struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;  ///< The SID begins here.
};
static_assert(sizeof(ACL) == 8 && sizeof(ACE_HEADER) == 4 && offsetof(ACCESS_ALLOWED_ACE, SidStart) == 8);

extern "C" {
BOOL AllocateAndInitializeSid(SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
void* FreeSid(PSID sid);
BOOL IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type);

BOOL GetAce(ACL* acl, DWORD index, void** ace);

/// Root is the local system, S-1-5-18; any other user is S-1-22-1-<uid>.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* buffer, DWORD capacity, DWORD* needed);

BOOL LookupPrivilegeValueW(const WCHAR* system, const WCHAR* name, LUID* luid);

/// This process holds the debug, backup and restore privileges, as a service does; they grant nothing on Linux.
/// Neither disabling all at once nor asking for the previous state is supported.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* state, DWORD previousCapacity,
                           TOKEN_PRIVILEGES* previous, DWORD* previousSize);
}
