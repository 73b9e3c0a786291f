#include "support/ThisProcess.h"

#include <windows.h>

#include <sddl.h>
#include <winternl.h>

#include <memory>
#include <system_error>
#include <vector>

#include "platform/WString.h"
#include "standin/portable/Text.h"

namespace oxel::test {
namespace {

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

std::optional<DWORD> ParentProcessId() {
    using Query = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(TEXT("ntdll.dll")), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    if (query == nullptr || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, &size) != 0 ||
        basic.InheritedFromUniqueProcessId == 0) {
        return std::nullopt;
    }
    return static_cast<DWORD>(basic.InheritedFromUniqueProcessId);
}

std::string UserSidString() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        ThrowLastError("OpenProcessToken");
    }
    const std::unique_ptr<void, decltype(&CloseHandle)> ownedToken(token, CloseHandle);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        ThrowLastError("GetTokenInformation");
    }
    WCHAR* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text)) {
        ThrowLastError("ConvertSidToStringSidW");
    }
    const std::unique_ptr<WCHAR, decltype(&LocalFree)> ownedText(text, LocalFree);
    return portable::ToUtf8(text);
}

std::string_view ExecutableSignature() {
    return "MZ";
}

}  // namespace oxel::test
