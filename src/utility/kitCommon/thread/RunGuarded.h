// The edge of a thread, which no exception may pass: it would end the host.
#pragma once

#include <exception>
#include <string_view>

#include "platform/Log.h"

namespace oxel {

/// Runs the work. What it throws is logged under its name, and goes no further.
template <class Work>
void RunGuarded(std::string_view name, Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& error) {
        LOG_AS(LOG_MODULE_KIT_COMMON, LogLevel::Error) << name << " ended with an exception: " << error.what();
    } catch (...) {
        LOG_AS(LOG_MODULE_KIT_COMMON, LogLevel::Error) << name << " ended with an unknown exception.";
    }
}

}  // namespace oxel
