// Keeps exceptions out of the engine.
#pragma once

#include <exception>
#include <string_view>

#include "platform/Log.h"

namespace oxel {

/// Runs the body of an engine callback. When it throws, the engine is answered `failure`.
template <typename Result, typename Body>
Result GuardCallback(std::string_view name, Result failure, Body body) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        LOG_ERROR << name << " failed: " << error.what();
    } catch (...) {
        LOG_ERROR << name << " failed";
    }
    return failure;
}

}  // namespace oxel
