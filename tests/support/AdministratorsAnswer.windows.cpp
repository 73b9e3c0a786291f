#include "support/AdministratorsAnswer.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include "support/ImportPatch.h"

namespace oxel::test {

/// Owned by the Administrators; SYSTEM and the Administrators may do all, everybody may read.
constexpr const WCHAR* ADMINISTRATORS_ALONE = TEXT("O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;WD)");

struct AdministratorsAnswer::Patch {
    explicit Patch(WString below) : folder(std::move(below)), claimed(Claim(this)) {}
    ~Patch() = default;
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    static Patch* Claim(Patch* patch) {
        Patch* none = nullptr;
        if (!live.compare_exchange_strong(none, patch)) {
            throw std::logic_error("Only one AdministratorsAnswer may live at a time");
        }
        return patch;
    }

    static DWORD WINAPI Answer(LPCWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner, PSID* group,
                               PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
        const Patch& self = *live.load();
        if (path == nullptr || type != SE_FILE_OBJECT || !WStringView(path).starts_with(self.folder) ||
            descriptor == nullptr || sacl != nullptr || (what & SACL_SECURITY_INFORMATION) != 0) {
            return self.patch.Original()(path, type, what, owner, group, dacl, sacl, descriptor);
        }
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
            return GetLastError();
        }
        // Self-relative, in the local memory that the caller frees, as the system's is.
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ADMINISTRATORS_ALONE, SDDL_REVISION_1, descriptor,
                                                                  nullptr)) {
            return GetLastError();
        }
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        if (owner != nullptr) {
            GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
        }
        if (group != nullptr) {
            GetSecurityDescriptorGroup(*descriptor, group, &defaulted);
        }
        if (dacl != nullptr) {
            GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
        }
        return ERROR_SUCCESS;
    }

    /// Found by the redirected call, which may come on any thread once the patch is written: so it is in place before.
    static inline std::atomic<Patch*> live = nullptr;

    const WString folder;
    Patch* claimed;  ///< This, claimed before the patch is written.
    TypedImportPatch<decltype(GetNamedSecurityInfoW)> patch{"advapi32.dll", "GetNamedSecurityInfoW", &Answer};
};

bool AdministratorsAnswer::Possible() {
    return true;
}

AdministratorsAnswer::AdministratorsAnswer(const WString& folder) {
    try {
        m_patch = std::make_unique<Patch>(folder);
    } catch (...) {
        Patch::live = nullptr;
        throw;
    }
}

AdministratorsAnswer::~AdministratorsAnswer() {
    m_patch.reset();  // The import's old target is back before the answer is no longer found.
    Patch::live = nullptr;
}

}  // namespace oxel::test
