// Answers for Windows who owns a folder's files and who may change them, where the system keeps no owner.
#pragma once

#include <memory>

#include "platform/WString.h"

namespace oxel::test {

/// While it lives, the module's GetNamedSecurityInfoW answers for every path below `folder` with a descriptor that
/// the test builds as the system would keep it for the administrators' files: owned by the Administrators, SYSTEM and
/// the Administrators may do all, everybody may read. Other paths get the system's answer. For where the system keeps
/// no owner, as Wine does not; the module's own check then reads that descriptor. One at a time.
class AdministratorsAnswer {
public:
    /// Whether this system needs and allows it: on Windows. The Linux stand-in keeps owners.
    static bool Possible();

    explicit AdministratorsAnswer(const WString& folder);
    AdministratorsAnswer(const AdministratorsAnswer&) = delete;
    AdministratorsAnswer& operator=(const AdministratorsAnswer&) = delete;
    ~AdministratorsAnswer();

private:
    struct Patch;  ///< What each system holds while the answer is given.
    std::unique_ptr<Patch> m_patch;
};

}  // namespace oxel::test
