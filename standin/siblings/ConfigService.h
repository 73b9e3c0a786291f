// The configuration service: holds settings in memory and answers batches about them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/config/ConfigBatchCommands.h"
#include "standin/portable/SharedMutex.h"
#include "standin/siblings/Sibling.h"

namespace oxel::standin {

/// A query is answered with the value in the type in which it was set, or with OXEL_ERR_NOT_FOUND. A scan context
/// that has no value of its own for a key gets the system-wide one.
class ConfigService final : public Sibling {
public:
    Status CallFunc(CommandId command, void* in, void* out) override;

    // Without a context id, these work on the system-wide values.
    void Set(uint32_t key, const auto& value) { Set(SYSTEM, key, value); }
    void Set(std::string_view contextId, uint32_t key, WStringView text) { Set(contextId, key, WString(text)); }
    template <ConfigType T>
    void Set(std::string_view contextId, uint32_t key, const T& value) {
        Store(contextId, key, &value);
    }

    /// What a query would deliver into a variable of that type.
    template <ConfigType T>
    std::optional<T> Find(uint32_t key) const {
        return Find<T>(SYSTEM, key);
    }
    template <ConfigType T>
    std::optional<T> Find(std::string_view contextId, uint32_t key) const {
        T value{};
        const Value stored = Lookup(contextId, key);
        return stored && Succeeded(stored->Get(&value)) ? std::optional(std::move(value)) : std::nullopt;
    }

    /// The message of a change event, carrying the present values of those keys that have one.
    OXEL_DataHandleWrapper ChangeMessage(const std::vector<uint32_t>& keys) const {
        return ChangeMessage(SYSTEM, keys);
    }
    OXEL_DataHandleWrapper ChangeMessage(std::string_view contextId, const std::vector<uint32_t>& keys) const;

    void Clear();

private:
    /// Replaced, never changed, so it can be read outside the lock.
    using Value = std::shared_ptr<CConfigValue>;

    static constexpr std::string_view SYSTEM{};

    void Store(std::string_view contextId, uint32_t key, ConfigSource source);
    void Store(std::string_view contextId, uint32_t key, Value value);
    Value Lookup(std::string_view contextId, uint32_t key) const;
    std::shared_ptr<CConfigCommand> Answer(std::string_view contextId, const CConfigCommand& command, bool maySubmit);

    mutable portable::SharedMutex m_mutex;
    std::map<std::string, std::map<uint32_t, Value>, std::less<>> m_contexts;
};

}  // namespace oxel::standin
