#include "platform/enumeration/JsonRecord.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace oxel::test {
namespace {

/// Widens an ASCII text, so that the cases read as what the sibling writes.
WString Wide(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(JsonRecordTest, TextsArriveWithEveryUnitTheyStandFor) {
    const struct {
        std::string_view record;
        std::optional<WString> expected;
    } cases[] = {
        {R"({"a":"C:\\dir\\f.bin"})", Wide(R"(C:\dir\f.bin)")},
        {R"( { "a" : "x" } )", Wide("x")},
        {R"({"a":"\"\/\b\f\n\r\t"})", Wide("\"/\b\f\n\r\t")},
        {R"({"a":"\ud800x\ud83d\uDE00\udc80\u00e9\\ud800"})",
         WString{0xD800, 'x', 0xD83D, 0xDE00, 0xDC80, 0xE9, '\\', 'u', 'd', '8', '0', '0'}},
        {R"({"\u0061":"escaped name"})", Wide("escaped name")},
        {R"({"a":"first","b":1,"a":"last"})", Wide("last")},
        {R"({"a":null})", std::nullopt},
        {R"({"b":"other"})", std::nullopt},
        {R"({"a":"")", std::nullopt},  // Unreadable records have no members.
        {R"({"a":"x",})", std::nullopt},
        {R"({"a":"\x"})", std::nullopt},
        {R"({"a":"\u12G4"})", std::nullopt},
        {R"({"a":"x"} trailing)", std::nullopt},
        {R"({'a':'x'})", std::nullopt},
        {"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& [record, expected] : cases) {
        const WString written = Wide(record);
        JsonRecord object(written);
        const WCHAR* text = object.Text("a");
        EXPECT_EQ(text != nullptr ? std::optional(WString(text)) : std::nullopt, expected) << record;
    }

    // Units that JSON would escape but the sibling may leave as they are, and surrogates without their partners.
    const WString raw = TEXT("{\"a\":\"") + WString{0x01, '\n', 0xDC00, 0xFFFF, 0xD800} + TEXT("\"}");
    EXPECT_EQ(WString(JsonRecord(raw).Text("a")), (WString{0x01, '\n', 0xDC00, 0xFFFF, 0xD800}));
}

TEST(JsonRecordTest, EachTextStaysValidAsTheOthersAreRead) {
    const WString written = Wide(R"({"a":"\u0041\u0042","b":"","c":"\\\\","d":"plain"})");
    JsonRecord object(written);
    const WCHAR* a = object.Text("a");
    const WCHAR* b = object.Text("b");
    const WCHAR* c = object.Text("c");
    const WCHAR* d = object.Text("d");

    EXPECT_EQ(object.Text("a"), a);
    EXPECT_EQ(object.Text("d"), d);
    EXPECT_EQ(WString(a), TEXT("AB"));
    EXPECT_EQ(WString(b), TEXT(""));
    EXPECT_EQ(WString(c), TEXT("\\\\"));
    EXPECT_EQ(WString(d), TEXT("plain"));
}

TEST(JsonRecordTest, NumbersAreWholeAndFitThirtyTwoBits) {
    const struct {
        std::string_view value;
        std::optional<uint32_t> expected;  ///< None where reading throws.
    } cases[] = {
        {"0", 0},
        {"4294967295", 4294967295},
        {"-0", 0},
        {"1.9", 1},
        {"1e3", 1000},
        {"25E-1", 2},
        {"true", 1},
        {"false", 0},
        {"null", 0},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"-0.5", std::nullopt},
        {"1e400", std::nullopt},
        {R"("7")", std::nullopt},
        {"[7]", std::nullopt},
        {R"({"n":7})", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const WString written = Wide(R"({"n":)") + Wide(value) + TEXT("}");
        const JsonRecord object(written);
        if (expected) {
            EXPECT_EQ(object.Number("n"), *expected) << value;
        } else {
            EXPECT_THROW(std::ignore = object.Number("n"), JsonRecordError) << value;
        }
    }
    EXPECT_EQ(JsonRecord(TEXT("{}")).Number("n"), 0u);
    EXPECT_EQ(JsonRecord(TEXT("{\"n\":01}")).Number("n"), 0u);  // Not JSON, so no members.
}

TEST(JsonRecordTest, ValuesInsideAMemberAreCheckedButNotListed) {
    const auto nested = [](size_t depth) {
        return Wide(R"({"a":"x","deep":)") + WString(depth, '[') + WString(depth, ']') + TEXT("}");
    };
    const WString shallow = nested(60);
    const WString deep = nested(5000);
    EXPECT_EQ(WString(JsonRecord(shallow).Text("a")), TEXT("x"));
    EXPECT_EQ(JsonRecord(deep).Text("a"), nullptr);

    const WString written = Wide(R"({"list":[1,"two",{"a":"inner"},[]],"a":"outer","map":{"b":true}})");
    JsonRecord object(written);
    EXPECT_EQ(WString(object.Text("a")), TEXT("outer"));
    EXPECT_EQ(object.Text("b"), nullptr);
    EXPECT_THROW(std::ignore = object.Text("list"), JsonRecordError);
    EXPECT_THROW(std::ignore = object.Text("map"), JsonRecordError);
}

TEST(JsonRecordTest, JsonThatIsNoObjectThrowsOnEveryRead) {
    for (const std::string_view record : {R"(["file"])", R"("file")", "7"}) {
        const WString written = Wide(record);
        JsonRecord object(written);
        EXPECT_THROW(std::ignore = object.Text("Type"), JsonRecordError) << record;
        EXPECT_THROW(std::ignore = object.Number("PID"), JsonRecordError) << record;
    }
}

}  // namespace
}  // namespace oxel::test
