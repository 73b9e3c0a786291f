/*
 * Checks which log statements run and how their operands become text. The fixture installs a sink
 * that appends each line to a vector; a test sets the level, logs, then reads the vector. The
 * level is global too, so each test sets its own before logging.
 */
#include "platform/Log.h"

#include <gmock/gmock.h>

#include "platform/abi/Status.h"
#include "standin/kit/DebugLog.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

class LogTest : public testing::Test {
protected:
    LogTest() {
        standin::SetLogSink([this](const standin::LogLine& line) { m_lines.push_back(line); });
    }
    // The sink captures this, so it is taken out before the vector it writes to is destroyed.
    ~LogTest() override { standin::SetLogSink({}); }

    std::vector<standin::LogLine> m_lines;
};

TEST_F(LogTest, SuppressedLineEvaluatesNoOperand) {
    std::vector<int> evaluated;
    const auto operand = [&](int level) { return evaluated.emplace_back(level); };

    // Level 0 silences even the fatal statement. At level 3 the trace operand 2 is skipped and the
    // warning operand 3 runs, so only 3 is recorded.
    standin::SetLogLevel(0);
    LOG_FATAL << operand(6);
    standin::SetLogLevel(3);
    LOG_TRACE << operand(2);
    LOG_WARNING << operand(3);

    EXPECT_THAT(evaluated, ElementsAre(3));
    ASSERT_EQ(m_lines.size(), 1U);
    EXPECT_EQ(m_lines[0].module, "Hub Scan Manager");
    EXPECT_EQ(m_lines[0].level, 3U);
    EXPECT_EQ(m_lines[0].file, "LogTest.cpp");
}

TEST_F(LogTest, FormatsEveryKindOfOperand) {
    const char* const noText = nullptr;
    const char unterminated[2] = {'o', 'k'};
    standin::SetLogLevel(1);

    // The "11" expected below is true followed directly by the pointer, which also prints as 1.
    // The array has no terminator, so its size has to bound the read.
    LOG_ERROR << 0 << ' ' << std::int16_t{-1} << ' ' << std::uint16_t{0xFFFF} << ' ' << std::int64_t{-2} << ' '
              << Status{0xE0FF0007} << ' ' << Decimal(-5) << ' ' << true << &m_lines << ' ' << noText << ' '
              << unterminated << ' ' << WString(TEXT("wide"));

    // With nothing but empty operands the line still arrives, its text flagged as null.
    LOG_ERROR << "" << WString();

    ASSERT_EQ(m_lines.size(), 2U);
    EXPECT_EQ(m_lines[0].text, "0 0xffffffff 0xffff 0xfffffffffffffffe 0xe0ff0007 -5 11 (NULL) ok wide");
    EXPECT_FALSE(m_lines[0].textWasNull);
    EXPECT_EQ(m_lines[1].text, "");
    EXPECT_TRUE(m_lines[1].textWasNull);
}

}  // namespace
}  // namespace oxel::test
