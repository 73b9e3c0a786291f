// The read that a real-time request is measured against: a file opened, read and closed by the system's own calls.
#pragma once

#include <cstddef>
#include <filesystem>

namespace oxel::standin {

/// Throws std::runtime_error unless it reads `size` bytes.
void OpenReadClose(const std::filesystem::path& path, std::size_t size);

}  // namespace oxel::standin
