// Keeps who owns a folder's files and who may change them, for Windows where the system does not, as Wine does not.
#pragma once

#include <memory>

#include "platform/WString.h"

namespace oxel::test {

/// While it lives, the test program's SetNamedSecurityInfoW keeps, for each file or folder below `folder`, the owner
/// and the DACL that it is given, and GetNamedSecurityInfoW gives them back, as the system does: so the test's own
/// changes reach the module's check, which reads them. A path that was given neither gets the system's answer. Only
/// what a call names changes; nothing is handed on to what a folder holds. One at a time.
class KeptSecurity {
public:
    /// Whether this system needs and allows it: on Windows. The Linux stand-in keeps owners.
    static bool Possible();

    explicit KeptSecurity(const WString& folder);
    KeptSecurity(const KeptSecurity&) = delete;
    KeptSecurity& operator=(const KeptSecurity&) = delete;
    ~KeptSecurity();

private:
    struct Patch;  ///< What each system holds while the descriptors are kept.
    std::unique_ptr<Patch> m_patch;
};

}  // namespace oxel::test
