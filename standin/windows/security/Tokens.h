// Security identifiers, and the privileges of this process. For the stand-in's own sources.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <vector>

namespace oxel::standin {

/// The bytes of a SID.
std::vector<BYTE> MakeSid(const SID_IDENTIFIER_AUTHORITY& authority, std::span<const DWORD> subAuthorities);

/// As "S-1-1-0".
std::string SidText(PSID sid);

bool IsPrivilegeEnabled(const WCHAR* name);

}  // namespace oxel::standin
