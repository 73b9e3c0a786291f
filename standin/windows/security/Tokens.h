// Security identifiers, and the privileges of this process. For the stand-in's own sources.
#pragma once

#include <sys/types.h>
#include <windows.h>

#include <span>
#include <string>
#include <vector>

namespace oxel::standin {

/// The bytes of a SID.
std::vector<BYTE> MakeSid(const SID_IDENTIFIER_AUTHORITY& authority, std::span<const DWORD> subAuthorities);

/// As "S-1-1-0".
std::string SidText(PSID sid);

/// The bytes of the SID that begins there.
std::vector<BYTE> SidBytes(PSID sid);

/// Root is the local system, S-1-5-18; any other user is S-1-22-1-<uid>, and a group S-1-22-2-<gid>.
std::vector<BYTE> SidOfUser(uid_t user);
std::vector<BYTE> SidOfGroup(gid_t group);

bool IsPrivilegeEnabled(const WCHAR* name);

}  // namespace oxel::standin
