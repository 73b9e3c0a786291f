// Library loading, privileges and accounts.

#include <optional>

#include "standin/portable/Text.h"
#include "standin/windows/Faults.h"
#include "standin/windows/Libraries.h"
#include "support/CriticalMark.h"
#include "support/Fixture.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"
#include "support/ThisProcess.h"
#include "utility/kitCommon/ScopedHandle.h"
#include "utility/kitCommon/system/CatalogEntryPoints.h"
#include "utility/kitCommon/system/DomainAccount.h"
#include "utility/kitCommon/system/ProcessPrivilege.h"

namespace oxel::test {
namespace {

using standin::AsExport;
using standin::ScopedFault;
using standin::ScopedSystemLibrary;

std::pair<WString, DWORD> g_lastLoad;

HMODULE RecordLoad(const WCHAR* name, HANDLE, DWORD flags) {
    g_lastLoad = {name, flags};
    return nullptr;
}

void Unused() {}

TEST(SystemLibrary, ABareNameIsLookedForInTheSystemDirectoryOnly) {
    EXPECT_NE(SafeLoadLibrary(TEXT("ntdll.dll")), nullptr);
    OXEL_NEEDS_STANDIN("a scripted system library");
    const auto load = [](const WCHAR* name, bool hasSearchFlags) {
        standin::Exports exports{{"LoadLibraryExW", AsExport(RecordLoad)}};
        exports[hasSearchFlags ? "AddDllDirectory" : "Other"] = AsExport(Unused);
        const ScopedSystemLibrary kernel32(TEXT("kernel32.dll"), exports);
        EXPECT_EQ(SafeLoadLibrary(name), nullptr);
        return g_lastLoad;
    };
    EXPECT_THAT(load(TEXT("a.dll"), true), testing::Pair(TEXT("a.dll"), 0x800));
    EXPECT_THAT(load(TEXT("a.dll"), false), testing::Pair(TEXT("C:\\Windows\\System32\\a.dll"), 8));
    EXPECT_THAT(load(TEXT("D:/a.dll"), true), testing::Pair(TEXT("D:/a.dll"), 8));
}

TEST(SystemLibrary, CatalogIsReadyWithTheBaseFunctionsAndEitherVersion) {
    OXEL_NEEDS_STANDIN("a scripted system library and an injected fault");
    EXPECT_FALSE(CatalogEntryPoints().ready);

    standin::Exports all;
    for (const char* name : {"AdminEnumCatalogFromHash", "CatalogInfoFromContext", "AdminReleaseCatalogContext",
                             "AdminReleaseContext", "AdminCalcHashFromFileHandle2", "AdminAcquireContext2",
                             "AdminCalcHashFromFileHandle", "AdminAcquireContext"}) {
        all[std::string("CryptCAT") + name] = AsExport(Unused);
    }
    const ScopedSystemLibrary wintrust(TEXT("wintrust.dll"), all);
    const std::tuple<const WCHAR*, bool, bool> cases[] = {{TEXT("nothing"), true, true},
                                                          {TEXT("AcquireContext2"), true, false},
                                                          {TEXT("AcquireContext"), false, false},
                                                          {TEXT("ReleaseContext"), false, false}};
    for (const auto& [missing, ready, hasVersion2] : cases) {
        const ScopedFault fault("GetProcAddress", 127, {.subject = missing});
        const CatalogEntryPoints entryPoints;
        EXPECT_EQ(entryPoints.ready, ready);
        EXPECT_EQ(entryPoints.hasVersion2, hasVersion2);
    }
}

class Accounts : public Fixture {
protected:
    ~Accounts() override { EXPECT_EQ(m_handles.LeftOpen(), 0) << m_handles.DescribeOpened(); }

    /// Leaves the debug privilege disabled.
    void MarkThisProcess(bool critical) {
        ASSERT_TRUE(SetPrivilege(nullptr, SE_DEBUG_NAME, true));
        m_mark.emplace(critical);
        ASSERT_TRUE(SetPrivilege(nullptr, SE_DEBUG_NAME, false));
    }

    const HandleCount m_handles;
    std::optional<ScopedCriticalMark> m_mark;
};

TEST_F(Accounts, OnlyEnablePrivilegeNoticesAPrivilegeThatIsNotHeld) {
    ScopedHandle token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), 0x28, token.Put()));
    // Held by no account that runs tests, Wine's included, which holds most others.
    EXPECT_TRUE(SetPrivilege(nullptr, TEXT("SeCreateTokenPrivilege"), true));
    EXPECT_FALSE(EnablePrivilege(token.Get(), TEXT("SeCreateTokenPrivilege"), true));
    EXPECT_TRUE(Log().Contains("The token does not have the specified privilege.", 2));
    EXPECT_TRUE(EnablePrivilege(token.Get(), TEXT("SeDebugPrivilege"), true));
    EXPECT_FALSE(EnablePrivilege(token.Get(), TEXT("Nonsense"), true));
    EXPECT_TRUE(Log().Contains("LookupPrivilegeValue error: %u0x521", 2));
}

TEST_F(Accounts, SetPrivilegeNamesTheCallThatFailed) {
    for (const std::string call : {"OpenProcessToken", "LookupPrivilegeValue", "AdjustTokenPrivileges"}) {
        const ScopedFault fault(call.starts_with("Lookup") ? call + 'W' : call, 5);
        EXPECT_FALSE(SetPrivilege(nullptr, SE_DEBUG_NAME, true));
        EXPECT_TRUE(Log().Contains("SetPrivilege: " + call + " error: 0x5", 5));
    }
}

TEST_F(Accounts, DisableProtectionClearsTheMarkWithTheDebugPrivilege) {
    OXEL_NEEDS_CRITICAL_MARKS();
    MarkThisProcess(true);
    EXPECT_TRUE(DisableProtection(GetCurrentProcess()));
    EXPECT_TRUE(Log().Contains("Critical process detected!", 2));

    const ScopedFault set("NtSetInformationProcess", 0xC0000022);
    EXPECT_TRUE(DisableProtection(GetCurrentProcess()));
    EXPECT_TRUE(Log().Contains("Noncritical process!", 2));
    EXPECT_EQ(set.Hits(), 0U);
    EXPECT_FALSE(DisableProtection(nullptr));
}

TEST_F(Accounts, DisableProtectionFailsWhenTheMarkMayRemain) {
    OXEL_NEEDS_CRITICAL_MARKS();
    MarkThisProcess(false);
    const ScopedFault query("NtQueryInformationProcess", 0xC0000022);
    const ScopedFault privilege("AdjustTokenPrivileges", 5);
    EXPECT_FALSE(DisableProtection(GetCurrentProcess()));
    EXPECT_TRUE(Log().Contains("NtQueryInformationProcess failed. status = 0xc0000022", 5));
    EXPECT_TRUE(Log().Contains("NtSetInformationProcess failed. status = 0xc0000061", 5));

    const ScopedFault missing("GetProcAddress", 127);
    EXPECT_FALSE(DisableProtection(GetCurrentProcess()));
    EXPECT_TRUE(Log().Contains("GetProcAddress(NtSetInformationProcess) failed. error = 0x7f", 5));
}

TEST_F(Accounts, TheUserComesFromTheProcessWhenTheThreadHasNoToken) {
    const std::string expected = UserSidString();
    for (const DWORD threadId : {DWORD{0}, GetCurrentThreadId(), DWORD{0x7FFFFFFF}}) {
        std::optional<ScopedFault> fullAccessRefused;  // where faults can be injected
        if (HasStandin()) {
            fullAccessRefused.emplace("OpenProcess", 5, standin::FaultFilter{.times = 1});
        }
        WString sid;
        EXPECT_EQ(GetProcessUserSidString(sid, GetCurrentProcessId(), threadId), Status{0x20FF0000});
        EXPECT_EQ(portable::ToUtf8(sid), expected);
    }
}

TEST_F(Accounts, EachFailureToFindTheUserHasItsStatus) {
    WString sid = TEXT("kept");
    EXPECT_EQ(GetProcessUserSidString(sid, 0x7FFFFFFF, 0), Status{0xE0FF0005});
    const std::tuple<const char*, std::size_t, std::uint32_t> cases[] = {{"GetTokenInformation", 0, 0xE0FF000F},
                                                                         {"GetTokenInformation", 1, 0xE0FF0001},
                                                                         {"ConvertSidToStringSidW", 0, 0xE0F00008}};
    for (const auto& [call, skip, status] : cases) {
        const ScopedFault fault(call, 8, {.skip = skip});
        EXPECT_EQ(GetProcessUserSidString(sid, GetCurrentProcessId(), 0), Status{status});
    }
    EXPECT_EQ(sid, TEXT("kept"));
}

}  // namespace
}  // namespace oxel::test
