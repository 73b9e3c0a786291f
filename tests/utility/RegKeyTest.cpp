#include "utility/kitCommon/system/RegKey.h"

#include <fstream>
#include <thread>

#include "standin/windows/Faults.h"
#include "standin/windows/StateFolder.h"
#include "support/Fixture.h"
#include "support/IsolatedSystem.h"
#include "support/StandinOnly.h"

namespace oxel::test {
namespace {

using standin::ScopedFault;

class Registry : public Fixture {
protected:
    void SetUp() override { ASSERT_EQ(m_key.Create(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Test")), 0); }

    void Store(const WCHAR* name, const void* data, DWORD size) const {
        ASSERT_EQ(RegSetValueExW(m_key.Get(), name, 0, REG_SZ, static_cast<const BYTE*>(data), size), 0);
    }

    RegKey m_key;
};

TEST_F(Registry, ValuesOutliveARestartAndNamesIgnoreCase) {
    ASSERT_EQ(WriteRegQWORD(m_key.Get(), TEXT("a \"b\"\n\\c"), 0x1122334455667788, TEXT("Time \u00C4")), 0);
    const WCHAR* path = TEXT("software\\TEST\\A \"B\"\n\\C");
    const auto expectTheValue = [&] {
        std::uint64_t value = 0;
        ASSERT_EQ(m_key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ), 0);
        EXPECT_EQ(m_key.QueryQWORDValue(value, TEXT("time \u00E4")), 0);
        EXPECT_EQ(value, 0x1122334455667788U);
        EXPECT_EQ(m_key.SetQWORDValue(1, TEXT("x")), 5);
    };
    expectTheValue();

    OXEL_NEEDS_STANDIN("a restart of the machine, from the stand-in's state folder");
    const auto stateFolder = standin::StateFolder();
    const TemporaryFolder otherMachine;
    standin::SetStateFolder(otherMachine.Path());
    EXPECT_EQ(m_key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ), 2);

    standin::SetStateFolder(stateFolder);
    expectTheValue();
}

TEST_F(Registry, NumbersAreReadBySizeWhateverTheirType) {
    const DWORD stored = 7;
    Store(TEXT("Short"), &stored, 4);
    ASSERT_EQ(m_key.SetQWORDValue(1, TEXT("Long")), 0);

    std::uint64_t wide = 0xAAAAAAAABBBBBBBB;
    DWORD narrow = 0;
    EXPECT_EQ(m_key.QueryQWORDValue(wide, TEXT("Short")), 0);
    EXPECT_EQ(wide, 0xAAAAAAAA00000007U);
    EXPECT_EQ(m_key.QueryDWORDValue(narrow, TEXT("Long")), 234);
    EXPECT_FALSE(ReadHklmDWORD(narrow, TEXT("SOFTWARE\\Test"), TEXT("Missing")));
    EXPECT_FALSE(ReadHklmDWORD(narrow, TEXT("SOFTWARE\\Missing"), TEXT("Short")));
    EXPECT_TRUE(ReadHklmDWORD(narrow, TEXT("SOFTWARE\\Test"), TEXT("Short")));
    EXPECT_EQ(narrow, 7U);
}

TEST_F(Registry, TextEndsAtItsTerminatorOrAtTheEndOfItsData) {
    const std::pair<DWORD, WStringView> cases[] = {{10, TEXT("ab")}, {4, TEXT("ab")}, {3, TEXT("a")}, {0, TEXT("")}};
    for (const auto& [size, expected] : cases) {
        Store(TEXT("Text"), TEXT("ab\0cd"), size);
        WString value = TEXT("stale");
        EXPECT_EQ(m_key.QueryStringValue(TEXT("Text"), value), 0);
        EXPECT_EQ(value, expected);
    }
}

TEST_F(Registry, OpenTriesTheOtherViewAndKeepsTheOldKeyOnFailure) {
    const HandleCount handles;
    const ScopedFault notInFirstView("RegOpenKeyExW", 2, {.times = 1});
    EXPECT_EQ(m_key.Open(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE"), KEY_READ), 0);

    HKEY held = m_key.Get();
    EXPECT_EQ(m_key.Open(HKEY_LOCAL_MACHINE, TEXT("Missing"), KEY_READ), 2);
    EXPECT_EQ(m_key.Get(), held);
    EXPECT_EQ(handles.LeftOpen(), 0) << handles.DescribeOpened();
}

TEST_F(Registry, DeleteKeyRecursiveRemovesATreeAndStopsAtAChildThatStays) {
    for (const WCHAR* path : {TEXT("Tree\\A\\Deep"), TEXT("Tree\\B"), TEXT("Tree2")}) {
        ASSERT_EQ(WriteRegQWORD(m_key.Get(), path, 1, TEXT("x")), 0);
    }
    {
        const ScopedFault locked("RegDeleteKeyW", 1016, {.subject = TEXT("Deep")});
        EXPECT_EQ(m_key.DeleteKeyRecursive(TEXT("Tree")), 1016);
    }
    EXPECT_EQ(m_key.DeleteKeyRecursive(TEXT("Tree")), 0);
    EXPECT_EQ(m_key.DeleteKeyRecursive(TEXT("Tree")), 2);

    WString name;
    EXPECT_EQ(m_key.EnumKey(0, name), 0);
    EXPECT_EQ(name, TEXT("Tree2"));
    EXPECT_EQ(m_key.EnumKey(1, name), 259);
}

TEST_F(Registry, WritersAtTheSameTimeLoseNothing) {
    std::vector<std::jthread> writers;
    for (WCHAR name = 'A'; name <= 'H'; ++name) {
        writers.emplace_back(
            [&, name] { EXPECT_EQ(WriteRegQWORD(m_key.Get(), WString{name}.c_str(), 1, nullptr), 0); });
    }
    writers.clear();
    WString last;
    EXPECT_EQ(m_key.EnumKey(7, last), 0);
    EXPECT_EQ(last, TEXT("H"));
}

TEST_F(Registry, ADamagedFileIsReportedAndNotOverwritten) {
    OXEL_NEEDS_STANDIN("the stand-in's state folder");
    const auto file = standin::StateFolder() / "registry.txt";
    std::ofstream(file, std::ios::app) << "value \"cut";
    const auto size = file_size(file);
    EXPECT_EQ(m_key.SetQWORDValue(1, TEXT("x")), 1009);
    EXPECT_EQ(file_size(file), size);
}

}  // namespace
}  // namespace oxel::test
