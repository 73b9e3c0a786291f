// A growing buffer that can write the few kinds of Protocol Buffers field that the engine feedback needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace oxel {

using ByteView = std::span<const std::uint8_t>;

inline ByteView BytesAt(const void* bytes, std::size_t size) {
    return {static_cast<const std::uint8_t*>(bytes), size};
}

/// Throws when memory runs out.
class ByteBuffer {
public:
    void Reserve(std::size_t capacity) { m_bytes.reserve(capacity); }
    void Append(ByteView bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

    /// Seven bits to a byte, the lowest first; the top bit says that another byte follows.
    void AppendVarint(std::uint32_t value) {
        for (; value >= VARINT_CONTINUES; value >>= 7) {
            m_bytes.push_back(static_cast<std::uint8_t>(value | VARINT_CONTINUES));
        }
        m_bytes.push_back(static_cast<std::uint8_t>(value));
    }

    void AppendField(std::uint32_t number, std::uint32_t value) {
        AppendTag(number, WIRE_TYPE_VARINT);
        AppendVarint(value);
    }

    void AppendField(std::uint32_t number, ByteView bytes) {
        AppendTag(number, WIRE_TYPE_LENGTH_DELIMITED);
        AppendVarint(static_cast<std::uint32_t>(bytes.size()));
        Append(bytes);
    }

    [[nodiscard]] ByteView Bytes() const { return m_bytes; }

private:
    static constexpr std::uint32_t VARINT_CONTINUES = 0x80;
    static constexpr std::uint32_t WIRE_TYPE_VARINT = 0;
    static constexpr std::uint32_t WIRE_TYPE_LENGTH_DELIMITED = 2;

    void AppendTag(std::uint32_t number, std::uint32_t wireType) { AppendVarint(number << 3 | wireType); }

    std::vector<std::uint8_t> m_bytes;
};

}  // namespace oxel
