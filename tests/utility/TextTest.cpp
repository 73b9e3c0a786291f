#include "utility/kitCommon/Text.h"

#include <algorithm>
#include <cstdlib>

#include "standin/windows/Faults.h"
#include "support/Fixture.h"
#include "support/Matchers.h"
#include "support/StandinOnly.h"
#include "utility/kitCommon/Format.h"
#include "utility/kitCommon/Guid.h"

namespace oxel::test {
namespace {

using standin::ScopedFault;
using testing::ElementsAre;

template <class... Arguments>
WString Formatted(const WCHAR* format, Arguments... arguments) {
    WString text = TEXT("stale");
    Format(text, format, arguments...);
    return text;
}

TEST(Text, Utf8MakesTheRoundTripInEveryLength) {
    const std::string narrow = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    WString wide;
    std::string back;
    EXPECT_EQ(MultiByteToWideString(narrow, wide, CP_UTF8), Status{0x20FF0000});
    EXPECT_EQ(wide, (WString{0x61, 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(WideToUtf8String(wide.c_str(), back), Status{0x20FF0000});
    EXPECT_EQ(back, narrow);

    EXPECT_EQ(MultiByteToWide("", wide, CP_UTF8), Status{0x20FF0000});
    EXPECT_EQ(wide, TEXT(""));
}

/// How many replacement characters one broken sequence gives is the system's choice (the Linux stand-in gives one for
/// each byte that cannot go on the sequence, Wine one for the sequence), so a run of them counts as one.
WString WithoutRepeatedReplacements(WString text) {
    constexpr WCHAR REPLACEMENT = 0xFFFD;
    text.erase(std::unique(text.begin(), text.end(), [](WCHAR l, WCHAR r) { return l == REPLACEMENT && r == l; }),
               text.end());
    return text;
}

TEST(Text, BrokenSequencesBecomeReplacementCharacters) {
    const std::pair<const char*, WString> cases[] = {
        {"\xC0\xAF", {0xFFFD}},      // An overlong slash.
        {"\xED\xA0\x80", {0xFFFD}},  // A surrogate.
        {"\xF4\x90", {0xFFFD}},      // Beyond the last character.
        {"\xE2\x82x", {0xFFFD, 'x'}}, {"x\xF0\x9F", {'x', 0xFFFD}}, {"\xC3\xA9\xFF\xC3\xA9", {0xE9, 0xFFFD, 0xE9}},
    };
    for (const auto& [narrow, expected] : cases) {
        WString wide;
        EXPECT_TRUE(Succeeded(MultiByteToWide(narrow, wide, CP_UTF8)));
        EXPECT_EQ(WithoutRepeatedReplacements(wide), expected);
    }
    std::string narrow;
    EXPECT_TRUE(Succeeded(WideToUtf8String(WString{0xDC00, 'x', 0xD800}.c_str(), narrow)));
    EXPECT_EQ(narrow, "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(Text, EachFailedConversionHasItsStatus) {
    WString wide = TEXT("stale");
    std::string narrow = "stale";
    EXPECT_EQ(MultiByteToWide(nullptr, wide, CP_UTF8), Status{0xE0FF0007});
    EXPECT_EQ(wide, TEXT(""));
    EXPECT_EQ(WideToUtf8String(nullptr, narrow), Status{0xE0FF0007});
    EXPECT_EQ(narrow, "stale");
    EXPECT_EQ(WideToMultiByteString(nullptr, narrow, CP_UTF8), Status{0xE0FF0007});
    EXPECT_EQ(narrow, "");

    constexpr UINT UNKNOWN_CODE_PAGE = 12345;
    EXPECT_EQ(MultiByteToWide("a", wide, UNKNOWN_CODE_PAGE), Status{0xE019000A});
    EXPECT_EQ(WideToMultiByteString(TEXT("a"), narrow, UNKNOWN_CODE_PAGE), Status{0xE0190009});

    const ScopedFault widening("MultiByteToWideChar", 1113, {.skip = 1});
    const ScopedFault narrowing("WideCharToMultiByte", 122, {.skip = 1});
    EXPECT_EQ(MultiByteToWide("a", wide, CP_UTF8), Status{0xE0F00459});
    EXPECT_EQ(wide, TEXT(""));
    EXPECT_EQ(WideToUtf8String(TEXT("a"), narrow), Status{0xE0F0007A});
}

TEST(Text, WideToMultiByteReplacesTheBufferAndCountsTheTerminatorOnlyWhenItWasConverted) {
    char* buffer = nullptr;
    int written = 0;
    EXPECT_TRUE(Succeeded(WideToMultiByte(TEXT("abc"), -1, buffer, written, CP_UTF8)));
    EXPECT_EQ(written, 4);
    EXPECT_TRUE(Succeeded(WideToMultiByte(TEXT("xyz"), 2, buffer, written, CP_UTF8)));
    EXPECT_EQ(written, 2);
    EXPECT_STREQ(buffer, "xy");
    std::free(buffer);
}

TEST(Text, DigestBecomesFortyLowerCaseDigits) {
    const std::uint8_t digest[20] = {0x0A, 0xBC, 0xFF};
    std::string hex = "stale";
    DigestToHex(nullptr, hex);
    EXPECT_EQ(hex, "stale");
    DigestToHex(digest, hex);
    EXPECT_EQ(hex, "0abcff" + std::string(34, '0'));
}

TEST(Text, ReplaceAllInBothModes) {
    const struct {
        WStringView text, find, replacement;
        ReplaceMode mode;
        WStringView expected;
        std::uint32_t status;
    } cases[] = {
        {TEXT("a/b/c"), TEXT("/"), TEXT("\\"), ReplaceMode::Continue, TEXT("a\\b\\c"), 0x20FF0000},
        {TEXT("aAa"), TEXT("a"), TEXT("aa"), ReplaceMode::Continue, TEXT("aaAaa"), 0x20FF0000},
        {TEXT("////"), TEXT("//"), TEXT("/"), ReplaceMode::Continue, TEXT("//"), 0x20FF0000},
        {TEXT("////"), TEXT("//"), TEXT("/"), ReplaceMode::Restart, TEXT("/"), 0x20FF0000},
        {TEXT("a"), TEXT("a"), TEXT("aa"), ReplaceMode::Restart, TEXT("a"), 0xE0FF0007},
        {TEXT("aab"), TEXT("ab"), TEXT("bbaa"), ReplaceMode::Restart, TEXT("aab"), 0xE0FF0007},
        {TEXT("aab"), TEXT("ab"), TEXT("ba"), ReplaceMode::Restart, TEXT("aab"), 0xE0FF0007},
        {TEXT("a.....b"), TEXT(".."), TEXT("."), ReplaceMode::Restart, TEXT("a.b"), 0x20FF0000},
        {TEXT("a"), TEXT("a"), TEXT(""), ReplaceMode::Continue, TEXT("a"), 0xE0FF0007},
        {TEXT("a"), TEXT(""), TEXT("b"), ReplaceMode::Continue, TEXT("a"), 0xE0FF0007},
        {TEXT(""), TEXT("a"), TEXT("b"), ReplaceMode::Continue, TEXT(""), 0xE0FF0007},
    };
    for (const auto& c : cases) {
        WString text(c.text);
        EXPECT_EQ(ReplaceAll(text, c.find, c.replacement, c.mode), Status{c.status});
        EXPECT_EQ(text, c.expected);
    }
}

TEST(Text, SplitStringAppendsOnlyNonEmptyRuns) {
    std::vector<WString> parts;
    SplitString(TEXT(";;a;,b;"), parts, TEXT(";,"));
    SplitString(TEXT(";;"), parts, TEXT(";"));
    SplitString(TEXT(""), parts, TEXT(""));
    SplitString(TEXT("c;d"), parts, TEXT(""));
    EXPECT_THAT(parts, ElementsAre(TEXT("a"), TEXT("b"), TEXT("c;d")));
}

TEST(Text, CaseFoldsBeyondAsciiButLookAlikesStayApart) {
    EXPECT_EQ(ToLower(TEXT("A\u00C4\u0416.EXE")), TEXT("a\u00E4\u0436.exe"));
    EXPECT_TRUE(StartsWithNoCase(TEXT("C:\\\u00C4\\x"), TEXT("c:\\\u00E4")));
    EXPECT_FALSE(StartsWithNoCase(TEXT("C:"), TEXT("c:\\")));
    EXPECT_FALSE(EqualsNoCase(TEXT("\u212A"), TEXT("k")));
    EXPECT_EQ(UpperCase(TEXT('\u017F')), TEXT('\u017F'));
    EXPECT_EQ(UpperCase(TEXT('\u00E4')), TEXT('\u00C4'));
    EXPECT_LT(_wcsicmp(TEXT("AB"), TEXT("abc")), 0);
    EXPECT_EQ(_wcsnicmp(TEXT("ABx"), TEXT("aby"), 2), 0);
}

TEST(Format, FollowsTheWindowsConversions) {
    EXPECT_EQ(Formatted(TEXT("%s\\backup\\%d\\"), TEXT("C:\\P"), 11), TEXT("C:\\P\\backup\\11\\"));
    EXPECT_EQ(Formatted(TEXT("%S %hs %ls %lS"), "a", "b", TEXT("c"), TEXT("d")), TEXT("a b c d"));
    EXPECT_EQ(Formatted(TEXT("[%4s|%-*s|%.2S|%s]"), TEXT("a"), 3, TEXT("b"), "cde", nullptr),
              TEXT("[   a|b  |cd|(null)]"));
    EXPECT_EQ(Formatted(TEXT("%#x %04X %ld %hu %c 100%%"), 255, 171, -1, 65537, 'z'), TEXT("0xff 00AB -1 1 z 100%"));
    // The exponent's digits are the run-time's: msvcrt writes three, the UCRT and the Linux stand-in two.
    EXPECT_THAT(Formatted(TEXT("%.2f %e %s"), 1.5, 2.0, TEXT("end")),
                testing::AnyOf(WString(TEXT("1.50 2.000000e+00 end")), WString(TEXT("1.50 2.000000e+000 end"))));
    EXPECT_EQ(Formatted(TEXT("")), TEXT(""));
}

TEST(Format, TextAfterA64BitNumberIsNotMistakenForIt) {
    EXPECT_EQ(Formatted(TEXT("%I64d %s.%Iu %s"), std::int64_t{-5'000'000'000}, TEXT("a"), std::size_t{7}, TEXT("b")),
              TEXT("-5000000000 a.7 b"));
}

TEST(Format, LongItemsFitAndTheOutputMayBeAnArgument) {
    EXPECT_EQ(Formatted(TEXT("%f"), -1e308).size(), 317U);
    EXPECT_EQ(Formatted(TEXT("%900d%.700x"), 1, 1).size(), 1600U);
    WString text(5000, 'x');
    Format(text, TEXT("%s%s"), text.c_str(), text.c_str());
    EXPECT_EQ(text, WString(10000, 'x'));
}

TEST(Guid, TheProcessKeepsOneAndEveryBufferGetsANewOne) {
    std::string process, again;
    char first[37], second[37];
    ASSERT_TRUE(CreateGuidStringA(process) && CreateGuidStringA(again));
    ASSERT_TRUE(CreateGuidStringBuf(first, sizeof(first)) && CreateGuidStringBuf(second, sizeof(second)));
    EXPECT_EQ(process, again);
    EXPECT_NE(process, first);
    EXPECT_STRNE(first, second);
    EXPECT_THAT(first, MatchesPattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
}

TEST(Guid, AFailureLeavesTheBufferAlone) {
    char buffer[37] = "kept";
    EXPECT_FALSE(CreateGuidStringBuf(buffer, 36));
    EXPECT_FALSE(CreateGuidStringBuf(nullptr, 37));
    for (const char* call : {"UuidCreate", "UuidToStringA"}) {
        const ScopedFault fault(call, 14);
        EXPECT_FALSE(CreateGuidStringBuf(buffer, 37));
    }
    EXPECT_STREQ(buffer, "kept");
}

}  // namespace
}  // namespace oxel::test
