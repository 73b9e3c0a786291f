// Puts a link where a file or folder was, as somebody who wants the code under test to reach another one would.
#pragma once

#include <filesystem>

namespace oxel::test {

/// Makes `link` lead to `target`, a file or a folder: on Linux a symbolic link; on Windows a junction to a folder and
/// a symbolic link to a file, both reparse points. False where the system makes none.
[[nodiscard]] bool MakeLink(const std::filesystem::path& link, const std::filesystem::path& target);

/// Why MakeLink fails here, for a test's skip.
const char* WhatMakeLinkNeeds();

}  // namespace oxel::test
