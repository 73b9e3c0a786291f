// The files and folders that the Windows host takes from its command line, in the spellings that Windows allows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoadedModule.h"
#include "standin/host/Target.h"
#include "standin/portable/Text.h"

namespace oxel::test {
namespace {

/// A folder below the temporary one whose path is longer than MAX_PATH, so that only its long-path spelling opens it,
/// with a file in it.
class LongPath : public testing::Test {
protected:
    void SetUp() override {
        m_folder = TEXT("\\\\?\\") + m_root.Path().native();
        for (int depth = 0; m_folder.size() < 2 * MAX_PATH; ++depth) {
            m_folder += TEXT("\\folder-") + std::to_wstring(depth) + TEXT("-of-a-path-that-goes-on");
            ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr)) << "error " << GetLastError();
            m_made.push_back(m_folder);
        }
        const HANDLE file = CreateFileW(File().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        CloseHandle(file);
    }

    // The temporary folder's own removal would not reach so deep.
    void TearDown() override {
        DeleteFileW(File().c_str());
        for (auto folder = m_made.rbegin(); folder != m_made.rend(); ++folder) {
            RemoveDirectoryW(folder->c_str());
        }
    }

    [[nodiscard]] WString File() const { return m_folder + TEXT("\\file.txt"); }

    const TemporaryFolder m_root;
    WString m_folder;
    std::vector<WString> m_made;
};

TEST_F(LongPath, TheHostTakesAFolderOrFileByItsLongPathSpelling) {
    const standin::Target folder = standin::ResolveTarget(portable::ToUtf8(m_folder));
    EXPECT_EQ(folder.problem, "");
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.windowsPath, m_folder);

    const standin::Target file = standin::ResolveTarget(portable::ToUtf8(File()));
    EXPECT_EQ(file.problem, "");
    EXPECT_FALSE(file.isFolder);
    EXPECT_EQ(file.windowsPath, File());

    const standin::Target missing = standin::ResolveTarget(portable::ToUtf8(m_folder + TEXT("\\missing.txt")));
    EXPECT_EQ(missing.problem, "No such file or directory") << "in the words it has for a short path";
}

}  // namespace
}  // namespace oxel::test
