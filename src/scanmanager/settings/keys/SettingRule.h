// What the tables of system keys and of scan-option keys are made of: a value of any type, and a rule that applies one.
#pragma once

#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>
#include <variant>

#include "platform/abi/services/ConfigKeys.h"
#include "platform/config/ConfigHelper.h"

namespace oxel {

/// A nested message. As a placeholder it is only a data id, so that the tables hold no live message.
struct SettingMessage {
    MessageId dataId = 0;
    OXEL_DataHandleWrapper content = OXEL_DataHandleWrapper::Null();
};

using SettingValue = std::variant<bool, uint16_t, int32_t, uint32_t, int64_t, uint64_t, WString, SettingMessage>;

/// One key's value and how reading it went. The value keeps its type, and its placeholder unless it is delivered.
class SettingAnswer {
public:
    explicit SettingAnswer(SettingValue placeholder) : value(std::move(placeholder)) {}

    /// The answer arrives with the helper's `Submit`, and must not move until then.
    void Query(OXEL_ConfigHelper& helper, ConfigKey key) {
        std::visit([&](auto& typed) { std::ignore = helper.AddQuery(key, Variable(typed), status); }, value);
    }

    /// Takes the answer from a change event.
    void Read(const CConfigBatchCommands& batch, ConfigKey key) {
        status = std::visit([&](auto& typed) { return batch.Get(key, Variable(typed)); }, value);
    }

    bool Delivered() const { return Succeeded(status); }

    SettingValue value;
    Status status = OXEL_ERR_FAIL;

private:
    template <class T>
    static T& Variable(T& plain) {
        return plain;
    }

    static OXEL_DataHandleWrapper& Variable(SettingMessage& message) {
        return message.content = OXEL_DataHandleWrapper(message.dataId);
    }
};

/// How a key is read and what becomes of its value. `Pass` is the state of one walk over a table.
template <class Pass>
struct SettingRule {
    /// Reads the key as a `T` and calls `action(pass, value)`.
    template <class T, class Action>
    static SettingRule Of(T placeholder, Action action) {
        return {SettingValue(std::in_place_type<T>, std::move(placeholder)),
                [action](Pass& pass, SettingValue& value) { action(pass, std::get<T>(value)); }};
    }

    SettingValue placeholder;  ///< Gives the type, and goes out with the query.
    std::function<void(Pass&, SettingValue&)> apply;
};

}  // namespace oxel
