// A sibling whose answers a test scripts command by command, and whose calls it can read back.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <type_traits>
#include <vector>

#include "standin/portable/SharedMutex.h"
#include "standin/siblings/Sibling.h"
#include "support/Recording.h"

namespace oxel::test {

/// A command without a script succeeds. Scripts may change while calls run; they run without a lock, so one may
/// block or call back into the module.
class ScriptedSibling : public standin::Sibling {
public:
    using Handler = std::function<Status(void* in, void* out)>;

    Status CallFunc(CommandId command, void* in, void* out) override;

    /// Replaces the command's script.
    void On(CommandId command, Handler handler);

    /// The same with typed blocks: `On<Query, Reply>(command, [](Query& in, Reply& out) { ... })`.
    template <typename In, typename Out = void, typename Callable>
    void On(CommandId command, Callable script) {
        On(command, Handler([script](void* in, [[maybe_unused]] void* out) mutable {
               if constexpr (std::is_void_v<Out>) {
                   return script(*static_cast<In*>(in));
               } else {
                   return script(*static_cast<In*>(in), *static_cast<Out*>(out));
               }
           }));
    }

    void Answer(CommandId command, Status status);
    /// The answer to every command that has no script.
    void AnswerOthers(Status status);

    /// Keeps a copy of the command's in block at each call, whatever its script is. What the block points to is gone
    /// after the call, so give an `extract` that copies what the test wants to see.
    template <typename In, typename Extract = std::identity>
    auto& Record(CommandId command, Extract extract = {}) {
        auto recording = std::make_shared<Recording<std::decay_t<std::invoke_result_t<Extract&, In&>>>>();
        Observe(command, [=](void* in) mutable { recording->Add(extract(*static_cast<In*>(in))); });
        return *recording;
    }

    // A call counts from the moment it has been recorded, just before its script runs.
    [[nodiscard]] std::vector<CommandId> Commands() const { return m_commands.All(); }
    [[nodiscard]] std::size_t Count(CommandId command) const;
    [[nodiscard]] bool WaitForCall(CommandId command, std::size_t count = 1) const;

private:
    using Observer = std::function<void(void* in)>;

    struct Script {
        std::shared_ptr<Handler> handler;
        std::vector<std::shared_ptr<Observer>> observers;
    };

    void Observe(CommandId command, Observer observer);
    Script ScriptOf(CommandId command);

    portable::SharedMutex m_mutex;
    std::map<CommandId, Script> m_scripts;
    std::atomic<Status> m_otherAnswer = OXEL_SUCCESS;
    Recording<CommandId> m_commands;
};

}  // namespace oxel::test
