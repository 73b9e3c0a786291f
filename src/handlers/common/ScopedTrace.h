// Traces the entry into an operation, and the exit from it on every path.
#pragma once

#include <string_view>

#include "platform/Log.h"

namespace oxel {

class ScopedTrace {
public:
    /// The name is a constant.
    explicit ScopedTrace(std::string_view name) noexcept : m_name(name) { LOG_TRACE << "==> " << m_name; }
    ScopedTrace(const ScopedTrace&) = delete;
    ScopedTrace& operator=(const ScopedTrace&) = delete;
    ~ScopedTrace() { LOG_TRACE << "<== " << m_name; }

private:
    std::string_view m_name;
};

}  // namespace oxel
