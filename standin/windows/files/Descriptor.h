// Owns a host file descriptor, and translates the host's errors.
#pragma once

#include <unistd.h>

#include <utility>

#include <windows.h>

namespace oxel::standin {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    ~Descriptor() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }

    [[nodiscard]] int Get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

/// Whether a host call that gave `result` succeeded; when not, `errno` has become the last error.
bool HostCallSucceeded(ssize_t result);

}  // namespace oxel::standin
