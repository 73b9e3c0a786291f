#include "platform/config/ConfigValue.h"

#include <kitMsgBuffer.h>

#include <algorithm>
#include <bit>
#include <concepts>
#include <string>
#include <tuple>
#include <utility>

// The host's locale must not decide how a setting reads.
#define BOOST_LEXICAL_CAST_ASSUME_C_LOCALE
#include <boost/lexical_cast/try_lexical_convert.hpp>

namespace oxel {
namespace {

/// The 8-bit types, which as text are one character and not a number.
template <class T>
concept Character = std::same_as<T, int8_t> || std::same_as<T, uint8_t>;

template <std::integral Number>
bool ParseNumber(const WString& text, Number& number) {
    const auto isAscii = [](WCHAR unit) { return unit < 0x80; };
    return std::ranges::all_of(text, isAscii) &&
           boost::conversion::try_lexical_convert(std::string(text.begin(), text.end()), number);
}

// Convert leaves its target alone when it fails. A pair of types without an overload of its own never converts.

bool Convert(const auto& /*source*/, auto& /*target*/) {
    return false;
}

bool Convert(const WString& source, WString& target) {
    target = source;
    return true;
}

template <std::integral Source, std::integral Target>
bool Convert(const Source& source, Target& target) {
    if constexpr (!std::same_as<Source, bool> && !std::same_as<Target, bool>) {
        if (!std::in_range<Target>(source)) {
            return false;
        }
    }
    target = static_cast<Target>(source);  // NOLINT(bugprone-signed-char-misuse): an int8_t keeps its sign
    return true;
}

template <std::integral Source>
bool Convert(const Source& source, WString& target) {
    if constexpr (Character<Source>) {
        target.assign(1, static_cast<uint8_t>(source));
    } else {
        const std::string digits = std::to_string(source);
        target.assign(digits.begin(), digits.end());
    }
    return true;
}

/// Text is read at full width and then narrowed, so "-1" fits no unsigned type but the widest.
template <std::integral Target>
bool Convert(const WString& source, Target& target) {
    constexpr bool IS_SIGNED = std::is_signed_v<Target> || std::same_as<Target, bool>;
    std::conditional_t<IS_SIGNED, int64_t, uint64_t> number = 0;
    return ParseNumber(source, number) && Convert(number, target);
}

/// As Convert, except that text is read at the stored width, where "-1" wraps.
template <class Source, class Stored>
bool ConvertToStore(const Source& source, Stored& stored) {
    if constexpr (!std::same_as<Source, WString> || !std::integral<Stored>) {
        return Convert(source, stored);
    } else if constexpr (Character<Stored>) {
        return false;
    } else {
        return ParseNumber(source, stored);
    }
}

template <class T>
T ReadItem(const OXEL_DataHandleWrapper& data) {
    if constexpr (std::same_as<T, WString>) {
        return WString(data.WStringOrEmpty(MSG_ID_CONFIG_VALUE));
    } else if constexpr (std::same_as<T, uint32_t>) {
        return data.UInt32Or(MSG_ID_CONFIG_VALUE);
    } else if constexpr (std::same_as<T, int32_t> || std::same_as<T, bool>) {
        return static_cast<T>(data.Int32Or(MSG_ID_CONFIG_VALUE));
    } else {
        T value = 0;
        uint32_t size = sizeof(value);
        std::ignore = OXEL_Msg_GetBinaryAt(data.Handle(), MSG_ID_CONFIG_VALUE, 0, &value, size, &size);
        return value;
    }
}

template <class T>
OXEL_DataHandleWrapper MessageWithItem(const T& value) {
    OXEL_DataHandleWrapper data(MSG_ID_CONFIG_VALUE);
    if constexpr (std::same_as<T, WString>) {
        data.PutWString(MSG_ID_CONFIG_VALUE, value);
    } else if constexpr (std::same_as<T, uint32_t>) {
        data.PutUInt32(MSG_ID_CONFIG_VALUE, value);
    } else if constexpr (std::same_as<T, int32_t> || std::same_as<T, bool>) {
        data.PutInt32(MSG_ID_CONFIG_VALUE, value);
    } else {
        static_assert(std::endian::native == std::endian::little);
        data.PutBinary(MSG_ID_CONFIG_VALUE, &value, sizeof(value));
    }
    return data;
}

/// A bool, an integer or a text.
template <class Stored>
class CConfigValueScalar final : public CConfigValue {
public:
    explicit CConfigValueScalar(OXEL_DataHandleWrapper data)
        : CConfigValue(ConfigValueTypeOf<Stored>, std::move(data)) {}

    Status Get(ConfigDestination destination) const override {
        const auto stored = ReadItem<Stored>(m_data);
        const bool converted = std::visit([&](auto* target) { return Convert(stored, *target); }, destination);
        return converted ? OXEL_SUCCESS : OXEL_INVALID_PARAM;
    }

    Status Set(ConfigSource source) override {
        Stored stored{};
        if (!std::visit([&](const auto* value) { return ConvertToStore(*value, stored); }, source)) {
            return OXEL_INVALID_PARAM;
        }
        m_data = MessageWithItem(stored);
        return OXEL_SUCCESS;
    }
};

template <std::integral Integer>
using CConfigValueInt = CConfigValueScalar<Integer>;
using CConfigValueBool = CConfigValueScalar<bool>;
using CConfigValueWstr = CConfigValueScalar<WString>;

/// A nested message, such as a list. The value's item says under which data id it lies.
class CConfigValueComplex final : public CConfigValue {
public:
    explicit CConfigValueComplex(OXEL_DataHandleWrapper data) : CConfigValue(CONFIG_VALUE_COMPLEX, std::move(data)) {}

    Status Get(ConfigDestination destination) const override {
        const auto* target = std::get_if<OXEL_DataHandleWrapper*>(&destination);
        if (target == nullptr) {
            return OXEL_INVALID_PARAM;
        }
        // The service may send an empty value without the nested message.
        std::ignore = m_data.GetDataAt(ReadItem<MessageId>(m_data), **target);
        return OXEL_SUCCESS;
    }

    Status Set(ConfigSource source) override {
        const auto* nested = std::get_if<const OXEL_DataHandleWrapper*>(&source);
        if (nested == nullptr) {
            return OXEL_INVALID_PARAM;
        }
        m_data = MessageWithItem((*nested)->DataId());
        m_data.PutData(**nested);
        return OXEL_SUCCESS;
    }
};

template <class Value>
std::shared_ptr<CConfigValue> Make(OXEL_DataHandleWrapper& data) {
    return std::make_shared<Value>(std::move(data));
}

std::shared_ptr<CConfigValue> MakeValue(ConfigValueType type, OXEL_DataHandleWrapper data) {
    switch (type) {
        case CONFIG_VALUE_COMPLEX:
            return Make<CConfigValueComplex>(data);
        case CONFIG_VALUE_BOOL:
            return Make<CConfigValueBool>(data);
        case CONFIG_VALUE_CHAR:
            return Make<CConfigValueInt<int8_t>>(data);
        case CONFIG_VALUE_INT16:
            return Make<CConfigValueInt<int16_t>>(data);
        case CONFIG_VALUE_INT32:
            return Make<CConfigValueInt<int32_t>>(data);
        case CONFIG_VALUE_INT64:
            return Make<CConfigValueInt<int64_t>>(data);
        case CONFIG_VALUE_UINT8:
            return Make<CConfigValueInt<uint8_t>>(data);
        case CONFIG_VALUE_UINT16:
            return Make<CConfigValueInt<uint16_t>>(data);
        case CONFIG_VALUE_UINT32:
            return Make<CConfigValueInt<uint32_t>>(data);
        case CONFIG_VALUE_UINT64:
            return Make<CConfigValueInt<uint64_t>>(data);
        case CONFIG_VALUE_WSTR:
            return Make<CConfigValueWstr>(data);
        default:
            return nullptr;
    }
}

}  // namespace

std::shared_ptr<CConfigValue> CConfigValue::Create(ConfigValueType type) {
    return MakeValue(type, {});
}

std::shared_ptr<CConfigValue> CConfigValue::FromMessage(const OXEL_DataHandleWrapper& command) {
    OXEL_DataHandleWrapper data;
    std::ignore = command.GetDataAt(MSG_ID_CONFIG_VALUE, data);
    return MakeValue(static_cast<ConfigValueType>(command.Int32Or(MSG_ID_CONFIG_VALUE_TYPE)), std::move(data));
}

void CConfigValue::Serialize(OXEL_DataHandleWrapper& command) const {
    command.PutInt32(MSG_ID_CONFIG_VALUE_TYPE, m_type);
    command.PutData(m_data);
}

}  // namespace oxel
