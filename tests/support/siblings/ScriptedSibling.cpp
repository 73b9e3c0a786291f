#include "support/siblings/ScriptedSibling.h"

#include <mutex>

namespace oxel::test {

Status ScriptedSibling::CallFunc(CommandId command, void* in, void* out) {
    const Script script = ScriptOf(command);
    for (const auto& observer : script.observers) {
        (*observer)(in);
    }
    m_commands.Add(command);
    return script.handler ? (*script.handler)(in, out) : m_otherAnswer.load();
}

void ScriptedSibling::On(CommandId command, Handler handler) {
    const std::lock_guard lock(m_mutex);
    m_scripts[command].handler = std::make_shared<Handler>(std::move(handler));
}

void ScriptedSibling::Answer(CommandId command, Status status) {
    On(command, [status](void*, void*) { return status; });
}

void ScriptedSibling::AnswerOthers(Status status) {
    m_otherAnswer.store(status);
}

std::size_t ScriptedSibling::Count(CommandId command) const {
    return m_commands.CountIf(std::bind_front(std::equal_to(), command));
}

bool ScriptedSibling::WaitForCall(CommandId command, std::size_t count) const {
    return m_commands.WaitForMatch(std::bind_front(std::equal_to(), command), count);
}

void ScriptedSibling::Observe(CommandId command, Observer observer) {
    const std::lock_guard lock(m_mutex);
    m_scripts[command].observers.push_back(std::make_shared<Observer>(std::move(observer)));
}

ScriptedSibling::Script ScriptedSibling::ScriptOf(CommandId command) {
    const std::shared_lock lock(m_mutex);
    const auto found = m_scripts.find(command);
    return found != m_scripts.end() ? found->second : Script{};
}

}  // namespace oxel::test
