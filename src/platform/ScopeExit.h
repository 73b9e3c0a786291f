// Runs a piece of clean-up on every way out of a scope.
#pragma once

#include <utility>

namespace oxel {

template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : m_action(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    ~ScopeExit() {
        if (m_armed) {
            m_action();
        }
    }

    /// The clean-up is no longer wanted.
    void Dismiss() noexcept { m_armed = false; }

private:
    Action m_action;
    bool m_armed = true;
};

}  // namespace oxel
