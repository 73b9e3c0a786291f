// Reads and writes the fixed-size text fields of boundary records, never past their bounds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace oxel {

/// The text of a field up to its terminator, or the whole field when a peer left none.
template <typename Char, std::size_t Size>
constexpr std::basic_string_view<Char> FieldText(const Char (&field)[Size]) noexcept {
    const std::basic_string_view<Char> whole(field, Size);
    return whole.substr(0, whole.find(Char{}));
}

/// Writes as much of `text` as leaves room for the terminator, and zeroes the rest of the field.
template <typename Char, std::size_t Size>
constexpr void SetFieldText(Char (&field)[Size], std::type_identity_t<std::basic_string_view<Char>> text) noexcept {
    const std::size_t length = text.copy(field, Size - 1);
    std::fill(field + length, field + Size, Char{});
}

}  // namespace oxel
