#include "standin/siblings/engine/FileContent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "support/TemporaryFolder.h"

namespace oxel::standin {
namespace {

class EngineFileContent : public testing::Test {
protected:
    [[nodiscard]] std::string Load(std::string buffer, std::time_t filledSince) const {
        const FileContent content(m_file.c_str(),
                                  {{reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()}, filledSince}, 0);
        return {content.Bytes().begin(), content.Bytes().end()};
    }

    test::TemporaryFolder m_folder;
    const std::filesystem::path m_file = m_folder.Path() / "file";
};

TEST_F(EngineFileContent, GivesTheFilesBytesOnlyWhateverTheBufferHeld) {
    std::ofstream(m_file) << "content";
    const std::time_t now = std::time(nullptr);
    EXPECT_EQ(Load("left over from before", 0), "content");
    EXPECT_EQ(Load("exactly", 0), "content");
    EXPECT_EQ(Load("tiny", 0), "content");
    // What the caller has read is taken, up to the file's length, unless the file has changed since.
    EXPECT_EQ(Load("pre-rea and more", now + 60), "pre-rea");
    EXPECT_EQ(Load("pre-rea and more", now - 60), "content");
}

TEST_F(EngineFileContent, AFileCutShortWhileItIsScannedIsAFaultAndNoCrash) {
    std::ofstream(m_file) << std::string(1 << 20, 'x');
    const FileContent content(m_file.c_str(), {}, 0);
    ASSERT_EQ(content.GetFault(), Fault::None);

    // Windows refuses to cut short a file that is mapped, so there the engine never meets one.
    std::error_code refused;
    std::filesystem::resize_file(m_file, 10, refused);
    if (refused) {
        GTEST_SKIP() << "The system does not cut short a file that is mapped: " << refused.message();
    }
    EXPECT_TRUE(Rules::Default().Scan(content.Bytes()).completed);
    EXPECT_EQ(content.GetFault(), Fault::CannotRead);
}

}  // namespace
}  // namespace oxel::standin
