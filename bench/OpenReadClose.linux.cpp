/*
 * Reads the file's first `size` bytes into a buffer that each thread keeps between calls, so that
 * repeated calls of one size do not allocate again.
 */
#include "OpenReadClose.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {

void OpenReadClose(const std::filesystem::path& path, std::size_t size) {
    thread_local std::vector<char> bytes;
    bytes.resize(size);
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (read(file.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("the sample file cannot be read");
    }
}

}  // namespace oxel::standin
