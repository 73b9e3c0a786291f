#include "platform/config/ConfigValue.h"

#include "platform/config/ConfigCommand.h"
#include "support/Fixture.h"

namespace oxel::test {
namespace {

using std::nullopt;
using testing::ElementsAre;
using ConfigValueTest = Fixture;

WString Text(const char* ascii) {
    return {ascii, ascii + std::string_view(ascii).size()};
}

/// None when the value refuses, which must leave the variable alone.
template <class Wanted>
std::optional<Wanted> Read(const CConfigValue& value) {
    const Wanted preset{1};
    Wanted variable = preset;
    const Status status = value.Get(&variable);
    if (Succeeded(status)) {
        return variable;
    }
    EXPECT_EQ(status, Status{0xE0FF0007});
    EXPECT_EQ(variable, preset);
    return nullopt;
}

/// What a value of the type of `stored` gives to the getter of another type.
template <class Wanted, class Stored>
std::optional<Wanted> GetAs(const Stored& stored) {
    const auto value = CConfigValue::Create(ConfigValueTypeOf<Stored>);
    EXPECT_EQ(value->Set(&stored), OXEL_SUCCESS);
    return Read<Wanted>(*value);
}

/// What a value of one type holds after the setter of another. None when it refuses, which must keep its content.
template <class Stored, class Given>
std::optional<Stored> SetAs(const Given& given) {
    const Stored before{1};
    const auto value = CConfigValue::Create(ConfigValueTypeOf<Stored>);
    EXPECT_EQ(value->Set(&before), OXEL_SUCCESS);
    if (Succeeded(value->Set(&given))) {
        return Read<Stored>(*value);
    }
    EXPECT_EQ(Read<Stored>(*value), before);
    return nullopt;
}

template <class T>
OXEL_DataHandleWrapper Serialized(const T& content) {
    CConfigCommand command(CONFIG_COMMAND_SUBMIT, 1);
    OXEL_DataHandleWrapper message;
    EXPECT_EQ(command.Set(&content), OXEL_SUCCESS);
    EXPECT_EQ(command.Serialize(message), OXEL_SUCCESS);
    return message;
}

TEST_F(ConfigValueTest, IntegersConvertOnlyWithinRange) {
    EXPECT_EQ(GetAs<uint16_t>(65535U), 65535);
    EXPECT_EQ(GetAs<uint16_t>(65536U), nullopt);
    EXPECT_EQ(GetAs<int8_t>(128U), nullopt);
    EXPECT_EQ(GetAs<int32_t>(2147483648U), nullopt);
    EXPECT_EQ(GetAs<uint16_t>(int16_t{-1}), nullopt);
    EXPECT_EQ(GetAs<int64_t>(int16_t{-1}), -1);
    EXPECT_EQ(GetAs<int64_t>(uint64_t{1} << 63), nullopt);
    EXPECT_EQ(GetAs<bool>(uint64_t{1} << 63), true);
    EXPECT_EQ(GetAs<uint8_t>(true), 1);

    EXPECT_EQ(SetAs<uint8_t>(uint64_t{255}), 255);
    EXPECT_EQ(SetAs<uint8_t>(uint64_t{300}), nullopt);
    EXPECT_EQ(SetAs<uint32_t>(int8_t{-1}), nullopt);
    EXPECT_EQ(SetAs<bool>(256), true);
}

TEST_F(ConfigValueTest, TextReadsAsAStrictDecimalNumber) {
    EXPECT_EQ(SetAs<int32_t>(Text("+5")), 5);
    EXPECT_EQ(SetAs<int32_t>(Text("-2147483648")), INT32_MIN);
    for (const char* bad : {"", " 5", "5 ", "0x10", "1.0", "+-5", "1,000", "2147483648"}) {
        EXPECT_EQ(SetAs<int32_t>(Text(bad)), nullopt) << bad;
        EXPECT_EQ(GetAs<int32_t>(Text(bad)), nullopt) << bad;
    }
    EXPECT_EQ(GetAs<int32_t>(WString(1, 0x135)), nullopt);  // Its low byte is the digit 5.

    EXPECT_EQ(GetAs<int8_t>(Text("65")), 65);
    EXPECT_EQ(GetAs<int8_t>(Text("A")), nullopt);
    EXPECT_EQ(SetAs<int8_t>(Text("6")), nullopt);
    EXPECT_EQ(SetAs<uint8_t>(Text("6")), nullopt);
}

TEST_F(ConfigValueTest, MinusOneWrapsWhenStoredButNotWhenNarrowed) {
    EXPECT_EQ(SetAs<uint32_t>(Text("-1")), 4294967295U);
    EXPECT_EQ(SetAs<uint16_t>(Text("-1")), 65535);
    EXPECT_EQ(GetAs<uint32_t>(Text("-1")), nullopt);
    EXPECT_EQ(GetAs<uint64_t>(Text("-1")), 18446744073709551615U);
}

TEST_F(ConfigValueTest, BoolTakesOnlyZeroOrOneAsTextButAnyNumberReadsAsBool) {
    for (const char* yes : {"1", "+1", "001"}) {
        EXPECT_EQ(SetAs<bool>(Text(yes)), true) << yes;
    }
    EXPECT_EQ(SetAs<bool>(Text("-0")), false);
    for (const char* bad : {"", "true", "2", "10", "-1", " 1"}) {
        EXPECT_EQ(SetAs<bool>(Text(bad)), nullopt) << bad;
    }
    EXPECT_EQ(GetAs<bool>(Text("10")), true);
    EXPECT_EQ(GetAs<bool>(Text("true")), nullopt);
}

TEST_F(ConfigValueTest, NumbersPrintInDecimalAndBytesAsOneCharacter) {
    EXPECT_EQ(GetAs<WString>(UINT64_MAX), Text("18446744073709551615"));
    EXPECT_EQ(GetAs<WString>(int8_t{65}), Text("A"));
    EXPECT_EQ(GetAs<WString>(false), Text("0"));
    EXPECT_EQ(SetAs<WString>(-7), Text("-7"));
    EXPECT_EQ(SetAs<WString>(uint8_t{66}), Text("B"));
}

TEST_F(ConfigValueTest, MessagesAndScalarsDoNotMix) {
    OXEL_DataHandleWrapper message;
    EXPECT_EQ(SetAs<uint32_t>(message), nullopt);
    EXPECT_EQ(CConfigValue::Create(CONFIG_VALUE_WSTR)->GetComplex(message), Status{0xE0FF0007});

    const auto complex = CConfigValue::Create(CONFIG_VALUE_COMPLEX);
    EXPECT_EQ(complex->SetBool(true), Status{0xE0FF0007});
    EXPECT_EQ(Read<uint32_t>(*complex), nullopt);
}

TEST_F(ConfigValueTest, EachTypeHasItsCodeAndItsFormOnTheWire) {
    const auto code = [](const auto& content) { return Serialized(content).Int32Or(0x70007); };
    const auto value = [](const auto& content) { return Serialized(content).DataOrNull(0x70005); };
    const auto bytes = [&](const auto& content) {
        std::vector<uint8_t> blob;
        EXPECT_EQ(value(content).GetBinaryAt(0x70005, blob), OXEL_SUCCESS);
        return blob;
    };
    const OXEL_DataHandleWrapper list(0x1234);

    EXPECT_THAT((std::vector{code(list), code(true), code(int8_t{}), code(int16_t{}), code(0), code(int64_t{}),
                             code(uint8_t{}), code(uint16_t{}), code(0U), code(uint64_t{}), code(Text(""))}),
                ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_EQ(value(true).Int32Or(0x70005), 1);
    EXPECT_EQ(value(-5).Int32Or(0x70005), -5);
    EXPECT_EQ(value(7U).UInt32Or(0x70005), 7U);
    EXPECT_THAT(bytes(int16_t{-2}), ElementsAre(0xFE, 0xFF));
    EXPECT_THAT(bytes(uint64_t{0x0102}), ElementsAre(2, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(value(Text("text")).WStringOrEmpty(0x70005), TEXT("text"));
    EXPECT_EQ(value(list).UInt32Or(0x70005), 0x1234U);
    EXPECT_EQ(value(list).GetSizeOf(0x1234), 1U);
}

TEST_F(ConfigValueTest, ValueWithoutItsItemIsEmptyAndUnknownTypeIsNoValue) {
    const auto ofType = [](int32_t code) {
        OXEL_DataHandleWrapper command;
        command.PutInt32(0x70007, code);
        return CConfigValue::FromMessage(command);
    };
    OXEL_DataHandleWrapper nested;
    EXPECT_EQ(ofType(1)->GetComplex(nested), OXEL_SUCCESS);
    EXPECT_EQ(Read<bool>(*ofType(2)), false);
    EXPECT_EQ(Read<uint64_t>(*ofType(10)), 0U);
    EXPECT_EQ(Read<WString>(*ofType(11)), Text(""));

    EXPECT_EQ(ofType(0), nullptr);
    EXPECT_EQ(ofType(12), nullptr);
    EXPECT_EQ(CConfigValue::FromMessage({}), nullptr);
}

}  // namespace
}  // namespace oxel::test
