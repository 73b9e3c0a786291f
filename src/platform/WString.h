// Wide text, which is 16-bit on every system.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace oxel {

using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;

/// A view of a terminated text; empty for a null pointer.
template <typename Char>
constexpr std::basic_string_view<Char> ViewOrEmpty(const Char* text) noexcept {
    return text != nullptr ? std::basic_string_view<Char>(text) : std::basic_string_view<Char>();
}

}  // namespace oxel
