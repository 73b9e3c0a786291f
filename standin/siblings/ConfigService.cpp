/*
 * Answers batches of configuration commands from a two-level map, context id to key to value.
 * CallFunc unpacks a batch, has Answer handle its commands one by one and packs the answers into a
 * reply; ChangeMessage builds a batch of the same kind from stored values. Lookup takes the mutex
 * shared, Store and Clear take it exclusively, and each holds it for its own step alone, so a
 * batch is not atomic against other threads.
 */
#include "standin/siblings/ConfigService.h"

#include <mutex>
#include <shared_mutex>
#include <tuple>

#include "platform/FixedText.h"

namespace oxel::standin {

Status ConfigService::CallFunc(CommandId command, void* in, void* out) {
    if (command != CMD_CONFIG_BATCH_QUERY && command != CMD_CONFIG_BATCH_SUBMIT) {
        return OXEL_ERR_UNSUPPORTED_COMMAND;
    }
    if (in == nullptr || out == nullptr) {
        return OXEL_INVALID_PARAM;
    }
    // A command that cannot be carried out does not fail the call: its status travels in the
    // reply, and the return value is that of Serialize.
    const CConfigBatchCommands request(*static_cast<const OXEL_DataHandleWrapper*>(in));
    const std::string_view contextId =
        request.Mode() == ConfigMode::Context ? FieldText(request.Header().ContextId) : SYSTEM;

    CConfigBatchCommands reply(request.Header(), request.Mode());
    for (const auto& [key, asked] : request.Commands()) {
        std::ignore = reply.Add(Answer(contextId, *asked, command == CMD_CONFIG_BATCH_SUBMIT));
    }
    return reply.Serialize(*static_cast<OXEL_DataHandleWrapper*>(out));
}

std::shared_ptr<CConfigCommand> ConfigService::Answer(std::string_view contextId, const CConfigCommand& command,
                                                      bool maySubmit) {
    const auto answer = [&](Status status, Value value) {
        auto answered = std::make_shared<CConfigCommand>(command.GetType(), command.GetKey(), std::move(value));
        answered->SetStatus(status);
        return answered;
    };
    if (command.GetType() == CONFIG_COMMAND_QUERY) {
        const Value stored = Lookup(contextId, command.GetKey());
        return stored ? answer(OXEL_SUCCESS, stored) : answer(OXEL_ERR_NOT_FOUND, command.GetValue());
    }
    if (command.GetType() == CONFIG_COMMAND_SUBMIT && maySubmit) {
        Store(contextId, command.GetKey(), command.GetValue());
        return answer(OXEL_SUCCESS, command.GetValue());
    }
    // Reached by a submit inside a query batch, and by a type that is neither query nor submit.
    return answer(OXEL_ERR_UNSUPPORTED_COMMAND, command.GetValue());
}

OXEL_DataHandleWrapper ConfigService::ChangeMessage(std::string_view contextId,
                                                    const std::vector<uint32_t>& keys) const {
    ScanRequestHeader header;
    SetFieldText(header.ContextId, contextId);
    CConfigBatchCommands batch(header, contextId == SYSTEM ? ConfigMode::System : ConfigMode::Context);
    for (const uint32_t key : keys) {
        // Lookup falls back to the system-wide values, so a context's message can carry one of
        // those.
        if (const Value value = Lookup(contextId, key)) {
            std::ignore = batch.Add(std::make_shared<CConfigCommand>(CONFIG_COMMAND_SUBMIT, key, value));
        }
    }
    OXEL_DataHandleWrapper message;
    std::ignore = batch.Serialize(message);
    return message;
}

void ConfigService::Clear() {
    const std::lock_guard lock(m_mutex);
    m_contexts.clear();
}

void ConfigService::Store(std::string_view contextId, uint32_t key, ConfigSource source) {
    // The value is created and filled before the lock is taken, so readers never meet a
    // half-written one.
    Value value = CConfigValue::Create(TypeCodeOf(source));
    std::ignore = value->Set(source);
    Store(contextId, key, std::move(value));
}

void ConfigService::Store(std::string_view contextId, uint32_t key, Value value) {
    const std::lock_guard lock(m_mutex);
    m_contexts[std::string(contextId)][key] = std::move(value);
}

ConfigService::Value ConfigService::Lookup(std::string_view contextId, uint32_t key) const {
    const std::shared_lock lock(m_mutex);
    // With key 7 set only system-wide, a context's search misses in its own map and finds it in
    // the second round.
    for (const std::string_view id : {contextId, SYSTEM}) {
        if (const auto context = m_contexts.find(id); context != m_contexts.end() && context->second.contains(key)) {
            return context->second.at(key);
        }
    }
    return nullptr;
}

}  // namespace oxel::standin
