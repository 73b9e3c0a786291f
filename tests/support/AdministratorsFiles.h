// Who may change the files that a test made, for the code that believes a file only when the administrators alone may
// change it. Over the Linux stand-in that is the files' mode and owner; on Windows their security descriptors.
#pragma once

#include <filesystem>
#include <memory>

namespace oxel::test {

/// Whom a test lets write a file besides the administrators: on Linux the file's group or everybody, on Windows the
/// Users or Everyone.
enum class OtherWriters { Group, Everybody };

class AdministratorsFiles {
public:
    /// Over the Linux stand-in, what this process makes from now on is the administrators' alone, until this goes.
    AdministratorsFiles();
    AdministratorsFiles(const AdministratorsFiles&) = delete;
    AdministratorsFiles& operator=(const AdministratorsFiles&) = delete;
    ~AdministratorsFiles();

    /// Gives the file or folder, and all below it, to the administrators alone; what is made in a folder later is
    /// theirs too. False where the system does not keep that, as Wine does not.
    [[nodiscard]] static bool Give(const std::filesystem::path& tree);

    /// Why Give fails here, for a test's skip.
    static const char* WhatGiveNeeds();

    /// Lets them write the file or folder too, or no longer.
    static void LetWrite(const std::filesystem::path& path, OtherWriters whom, bool allowed);

    /// Gives the file to an owner who is neither SYSTEM nor the Administrators. False where this process may not: on
    /// Linux unless it is root, on Windows unless it holds the privilege to restore files.
    [[nodiscard]] static bool GiveToAnotherUser(const std::filesystem::path& path);

private:
    struct State;  ///< What each system changed.
    std::unique_ptr<State> m_state;
};

}  // namespace oxel::test
