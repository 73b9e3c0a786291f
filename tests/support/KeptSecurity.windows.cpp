#include "support/KeptSecurity.h"

#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

#include "support/ImportPatch.h"

namespace oxel::test {
namespace {

/// The key of a path: without a last backslash, and without case, as the file system matches names.
WString KeyOf(WStringView path) {
    while (path.size() > 3 && path.back() == TEXT('\\')) {
        path.remove_suffix(1);
    }
    WString key(path);
    std::ranges::transform(key, key.begin(), [](WCHAR c) { return static_cast<WCHAR>(std::towlower(c)); });
    return key;
}

/// A copy of a SID or an ACL; empty for none.
std::vector<BYTE> CopyOf(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    return data != nullptr ? std::vector<BYTE>(bytes, bytes + size) : std::vector<BYTE>();
}

}  // namespace

struct KeptSecurity::Patch : LivePatches<Patch> {
    /// What a path was given.
    struct Kept {
        std::vector<BYTE> owner;
        std::vector<BYTE> dacl;
        bool daclKept = false;
        bool protectedDacl = false;
    };

    explicit Patch(const WString& below) : LivePatches("KeptSecurity"), folder(KeyOf(below)) {}

    [[nodiscard]] bool Covers(const WString& key) const {
        return key.starts_with(folder) && (key.size() == folder.size() || key[folder.size()] == TEXT('\\'));
    }

    static DWORD WINAPI Set(LPWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner, PSID group,
                            PACL dacl, PACL sacl) {
        Patch& self = Live();
        const WString key = path != nullptr ? KeyOf(path) : WString();
        constexpr SECURITY_INFORMATION KEPT = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                              PROTECTED_DACL_SECURITY_INFORMATION |
                                              UNPROTECTED_DACL_SECURITY_INFORMATION;
        if (type != SE_FILE_OBJECT || !self.Covers(key) || (what & ~KEPT) != 0 || group != nullptr || sacl != nullptr) {
            return self.set.Original()(path, type, what, owner, group, dacl, sacl);
        }
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
            return GetLastError();
        }
        const std::scoped_lock lock(self.mutex);
        Kept& kept = self.kept[key];
        if ((what & OWNER_SECURITY_INFORMATION) != 0) {
            if (owner == nullptr || !IsValidSid(owner)) {
                return ERROR_INVALID_OWNER;
            }
            kept.owner = CopyOf(owner, GetLengthSid(owner));
        }
        if ((what & DACL_SECURITY_INFORMATION) != 0) {
            kept.dacl = CopyOf(dacl, dacl != nullptr ? dacl->AclSize : 0);
            kept.daclKept = true;
            kept.protectedDacl = (what & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
        }
        return ERROR_SUCCESS;
    }

    static DWORD WINAPI Get(LPCWSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner, PSID* group,
                            PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
        Patch& self = Live();
        const WString key = path != nullptr ? KeyOf(path) : WString();
        std::unique_lock lock(self.mutex);
        const auto found = self.kept.find(key);
        if (type != SE_FILE_OBJECT || found == self.kept.end() || descriptor == nullptr ||
            (what & ~(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION)) != 0 || group != nullptr ||
            sacl != nullptr) {
            lock.unlock();
            return self.get.Original()(path, type, what, owner, group, dacl, sacl, descriptor);
        }
        // What was not kept is the system's.
        Kept answer = found->second;
        lock.unlock();
        if (answer.owner.empty() || !answer.daclKept) {
            PSID systemOwner = nullptr;
            ACL* systemDacl = nullptr;
            PSECURITY_DESCRIPTOR system = nullptr;
            const DWORD error = self.get.Original()(path, type, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                    &systemOwner, nullptr, &systemDacl, nullptr, &system);
            if (error != ERROR_SUCCESS) {
                return error;
            }
            if (answer.owner.empty()) {
                answer.owner = CopyOf(systemOwner, GetLengthSid(systemOwner));
            }
            if (!answer.daclKept) {
                answer.dacl = CopyOf(systemDacl, systemDacl != nullptr ? systemDacl->AclSize : 0);
            }
            LocalFree(system);
        }
        return Describe(answer, owner, dacl, descriptor);
    }

    /// A self-relative descriptor in local memory, which the caller frees, as the system's is.
    static DWORD Describe(Kept& answer, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
        SECURITY_DESCRIPTOR absolute{};
        if (!InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorOwner(&absolute, answer.owner.data(), FALSE) ||
            !SetSecurityDescriptorDacl(
                &absolute, TRUE, answer.dacl.empty() ? nullptr : reinterpret_cast<ACL*>(answer.dacl.data()), FALSE) ||
            (answer.protectedDacl && !SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED))) {
            return GetLastError();
        }
        DWORD size = 0;
        MakeSelfRelativeSD(&absolute, nullptr, &size);
        *descriptor = LocalAlloc(LMEM_FIXED, size);
        if (*descriptor == nullptr || !MakeSelfRelativeSD(&absolute, *descriptor, &size)) {
            const DWORD error = GetLastError();
            LocalFree(*descriptor);
            *descriptor = nullptr;
            return error;
        }
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        if (owner != nullptr) {
            GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
        }
        if (dacl != nullptr) {
            GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
        }
        return ERROR_SUCCESS;
    }

    const WString folder;
    std::mutex mutex;  ///< Over what is kept.
    std::map<WString, Kept> kept;
    TypedImportPatch<decltype(GetNamedSecurityInfoW)> get{"advapi32.dll", "GetNamedSecurityInfoW", &Get};
    TypedImportPatch<decltype(SetNamedSecurityInfoW)> set{"advapi32.dll", "SetNamedSecurityInfoW", &Set};
};

bool KeptSecurity::Possible() {
    return true;
}

KeptSecurity::KeptSecurity(const WString& folder) : m_patch(std::make_unique<Patch>(folder)) {}

KeptSecurity::~KeptSecurity() = default;

}  // namespace oxel::test
