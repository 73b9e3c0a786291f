// A flag word whose bits are the values of one enum, so that the bits of two words cannot be mixed.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace oxel {

/// The number behind an enum value.
template <typename Enum>
constexpr std::underlying_type_t<Enum> ToUnderlying(Enum value) noexcept {
    return static_cast<std::underlying_type_t<Enum>>(value);
}

/// Has the size and alignment of the enum's underlying type, and so can be a field of a boundary record.
/// Several bits are written as a list: `flags.HasAny({ScanFlag::A, ScanFlag::B})`.
template <typename Enum>
class Flags {
public:
    using Word = std::underlying_type_t<Enum>;

    constexpr Flags() noexcept = default;
    constexpr Flags(Enum flag) noexcept : m_bits(ToUnderlying(flag)) {}
    constexpr Flags(std::initializer_list<Enum> flags) noexcept {
        for (const Enum flag : flags) {
            Set(flag);
        }
    }

    /// For a word that arrives as a plain number, from a message or a setting.
    static constexpr Flags FromBits(Word bits) noexcept { return static_cast<Enum>(bits); }

    [[nodiscard]] constexpr Word Bits() const noexcept { return m_bits; }
    [[nodiscard]] constexpr bool None() const noexcept { return m_bits == 0; }
    [[nodiscard]] constexpr bool Has(Enum flag) const noexcept { return HasAll(flag); }
    [[nodiscard]] constexpr bool HasAll(Flags flags) const noexcept { return (m_bits & flags.m_bits) == flags.m_bits; }
    [[nodiscard]] constexpr bool HasAny(Flags flags) const noexcept { return (m_bits & flags.m_bits) != 0; }

    constexpr void Set(Flags flags, bool on = true) noexcept {
        m_bits = static_cast<Word>(on ? m_bits | flags.m_bits : m_bits & ~flags.m_bits);
    }
    constexpr void Clear(Flags flags) noexcept { Set(flags, false); }

    friend constexpr Flags operator|(Flags left, Flags right) noexcept {
        return FromBits(static_cast<Word>(left.m_bits | right.m_bits));
    }
    friend constexpr Flags operator&(Flags left, Flags right) noexcept {
        return FromBits(static_cast<Word>(left.m_bits & right.m_bits));
    }
    friend constexpr bool operator==(Flags, Flags) noexcept = default;

private:
    Word m_bits = 0;
};

}  // namespace oxel
