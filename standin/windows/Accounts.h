// Lets a test say whose files are the administrators'. Root's are always SYSTEM's.
#pragma once

#include <sys/types.h>

namespace oxel::standin {

/// While it lives, the files of this user are owned by the Administrators, as those that an administrator makes are
/// on Windows, so that tests that do not run as root can have files that only the administrators may change.
class ScopedAdministratorsUser {
public:
    explicit ScopedAdministratorsUser(uid_t user);
    ScopedAdministratorsUser(const ScopedAdministratorsUser&) = delete;
    ScopedAdministratorsUser& operator=(const ScopedAdministratorsUser&) = delete;
    ~ScopedAdministratorsUser();

private:
    long long m_previous;
};

}  // namespace oxel::standin
