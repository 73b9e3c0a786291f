// What a test may ask the message-buffer stand-in.
#pragma once

#include <cstdint>

namespace oxel::standin {

/// The number of messages to which some handle is still open.
[[nodiscard]] std::int64_t LiveMessageCount() noexcept;

}  // namespace oxel::standin
