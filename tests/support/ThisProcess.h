// What the system knows of the test's own process, asked of it apart from the code under test.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace oxel::test {

/// The process that started this one; nothing where the system no longer tells it.
std::optional<DWORD> ParentProcessId();

/// The account that this process runs as, in the form "S-1-5-18". On Linux the stand-in's: that of local system for
/// root, and otherwise one made from the user id.
std::string UserSidString();

/// The first bytes of this system's executable files, and so of the process's main module: "\177ELF" or "MZ".
std::string_view ExecutableSignature();

}  // namespace oxel::test
