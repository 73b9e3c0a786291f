// The types that a setting can have, and the getters and setters that values and commands share.
#pragma once

#include <cstdint>
#include <variant>

#include "platform/OXEL_DataHandleWrapper.h"
#include "platform/WString.h"
#include "platform/abi/Status.h"
#include "platform/abi/services/ConfigBatch.h"

namespace oxel {

/// Points to a variable of any of the types. The alternatives stand in the order of their type codes.
using ConfigDestination = std::variant<OXEL_DataHandleWrapper*, bool*, int8_t*, int16_t*, int32_t*, int64_t*, uint8_t*,
                                       uint16_t*, uint32_t*, uint64_t*, WString*>;
using ConfigSource =
    std::variant<const OXEL_DataHandleWrapper*, const bool*, const int8_t*, const int16_t*, const int32_t*,
                 const int64_t*, const uint8_t*, const uint16_t*, const uint32_t*, const uint64_t*, const WString*>;

template <class T>
concept ConfigType = std::is_constructible_v<ConfigDestination, std::in_place_type_t<T*>>;

constexpr ConfigValueType TypeCodeOf(ConfigSource source) {
    return static_cast<ConfigValueType>(CONFIG_VALUE_COMPLEX + source.index());
}

template <ConfigType T>
inline constexpr ConfigValueType ConfigValueTypeOf = TypeCodeOf(static_cast<const T*>(nullptr));

static_assert(ConfigValueTypeOf<bool> == CONFIG_VALUE_BOOL && ConfigValueTypeOf<WString> == CONFIG_VALUE_WSTR);

/// Every type may be asked of every value. The value converts with a range check, or refuses with
/// OXEL_INVALID_PARAM and leaves the destination (for a setter, itself) as it was.
class ConfigAccessors {
public:
    ConfigAccessors() = default;
    ConfigAccessors(const ConfigAccessors&) = delete;
    ConfigAccessors& operator=(const ConfigAccessors&) = delete;
    virtual ~ConfigAccessors() = default;

    virtual Status Get(ConfigDestination destination) const = 0;
    virtual Status Set(ConfigSource source) = 0;

    Status GetWstr(WString& value) const { return Get(&value); }
    Status GetUInt64(uint64_t& value) const { return Get(&value); }
    Status GetUInt32(uint32_t& value) const { return Get(&value); }
    Status GetUInt16(uint16_t& value) const { return Get(&value); }
    Status GetUInt8(uint8_t& value) const { return Get(&value); }
    Status GetInt64(int64_t& value) const { return Get(&value); }
    Status GetInt32(int32_t& value) const { return Get(&value); }
    Status GetInt16(int16_t& value) const { return Get(&value); }
    Status GetChar(int8_t& value) const { return Get(&value); }
    Status GetBool(bool& value) const { return Get(&value); }
    Status GetComplex(OXEL_DataHandleWrapper& value) const { return Get(&value); }

    Status SetWstr(const WString& value) { return Set(&value); }
    Status SetUInt64(const uint64_t& value) { return Set(&value); }
    Status SetUInt32(const uint32_t& value) { return Set(&value); }
    Status SetUInt16(const uint16_t& value) { return Set(&value); }
    Status SetUInt8(const uint8_t& value) { return Set(&value); }
    Status SetInt64(const int64_t& value) { return Set(&value); }
    Status SetInt32(const int32_t& value) { return Set(&value); }
    Status SetInt16(const int16_t& value) { return Set(&value); }
    Status SetChar(const int8_t& value) { return Set(&value); }
    Status SetBool(const bool& value) { return Set(&value); }
    Status SetComplex(const OXEL_DataHandleWrapper& value) { return Set(&value); }
};

}  // namespace oxel
