#include "support/AdministratorsFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "standin/windows/Accounts.h"

namespace oxel::test {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms OTHER_WRITERS = fs::perms::group_write | fs::perms::others_write;
constexpr uid_t ROOT = 0;
constexpr uid_t ANOTHER_USER = 1000;

}  // namespace

/// Root's files are SYSTEM's; for a test that is not run as root, its own play the Administrators'. What is made
/// is writable by its owner alone.
struct AdministratorsFiles::State {
    standin::ScopedAdministratorsUser administrators{geteuid()};
    // umask returns the mask that it replaces, which the destructor puts back. The mask belongs to
    // the whole process, so it also affects what other threads make meanwhile.
    mode_t previousMask = umask(S_IWGRP | S_IWOTH);

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { umask(previousMask); }
};

AdministratorsFiles::AdministratorsFiles() : m_state(std::make_unique<State>()) {}

AdministratorsFiles::~AdministratorsFiles() = default;

bool AdministratorsFiles::Give(const fs::path& tree) {
    // Removes just these two bits and leaves the rest: 0664 becomes 0644.
    fs::permissions(tree, OTHER_WRITERS, fs::perm_options::remove);
    // The iterator needs a folder and does not yield the root itself, so the root is done above
    // and the walk is left out for a plain file.
    if (fs::is_directory(tree)) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
            fs::permissions(entry.path(), OTHER_WRITERS, fs::perm_options::remove);
        }
    }
    return true;
}

const char* AdministratorsFiles::WhatGiveNeeds() {
    return "files that the administrators alone may change";
}

void AdministratorsFiles::LetWrite(const fs::path& path, OtherWriters whom, bool allowed) {
    fs::permissions(path, whom == OtherWriters::Group ? fs::perms::group_write : fs::perms::others_write,
                    allowed ? fs::perm_options::add : fs::perm_options::remove);
}

bool AdministratorsFiles::GiveToAnotherUser(const fs::path& path) {
    if (geteuid() != ROOT) {
        return false;
    }
    // Past the check for root a failure is unexpected, so it throws and is not mistaken for the
    // false above.
    if (chown(path.c_str(), ANOTHER_USER, ANOTHER_USER) != 0) {
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    return true;
}

}  // namespace oxel::test
