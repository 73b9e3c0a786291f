// MD5 (RFC 1321) and SHA-1 (FIPS 180), for systems without the CryptoAPI. The letters are those of the standards.

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <tuple>

#include "utility/kitCommon/hash/HashObject.h"

namespace oxel {
namespace {

using Word = std::uint32_t;
using BlockWords = std::array<Word, 16>;

struct Md5 {
    using State = std::array<Word, 4>;
    static constexpr State INITIAL_STATE{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    static constexpr std::endian BYTE_ORDER_OF_WORDS = std::endian::little;

    static constexpr int SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    static constexpr Word SINES[64] = {
        0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
        0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
        0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
        0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
        0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
        0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
        0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
        0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
    };

    static State Compress(const State& state, const BlockWords& x) {
        auto [a, b, c, d] = state;
        for (std::size_t i = 0; i < std::size(SINES); ++i) {
            const std::size_t round = i / 16;
            const Word mixes[] = {(b & c) | (~b & d), (b & d) | (c & ~d), b ^ c ^ d, c ^ (b | ~d)};
            const std::size_t picks[] = {i, 5 * i + 1, 3 * i + 5, 7 * i};
            const Word sum = a + mixes[round] + x[picks[round] % x.size()] + SINES[i];
            std::tie(a, b, c, d) = std::tuple(d, b + std::rotl(sum, SHIFTS[round][i % 4]), b, c);
        }
        return {a, b, c, d};
    }
};

struct Sha1 {
    using State = std::array<Word, 5>;
    static constexpr State INITIAL_STATE{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    static constexpr std::endian BYTE_ORDER_OF_WORDS = std::endian::big;

    static constexpr Word ROUND_CONSTANTS[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

    static State Compress(const State& state, const BlockWords& block) {
        std::array<Word, 80> w{};
        auto [a, b, c, d, e] = state;
        for (std::size_t t = 0; t < w.size(); ++t) {
            w[t] = t < block.size() ? block[t] : std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
            const std::size_t round = t / 20;
            const Word mixes[] = {(b & c) | (~b & d), b ^ c ^ d, (b & c) | (b & d) | (c & d), b ^ c ^ d};
            const Word sum = std::rotl(a, 5) + mixes[round] + e + w[t] + ROUND_CONSTANTS[round];
            std::tie(a, b, c, d, e) = std::tuple(sum, a, std::rotl(b, 30), c, d);
        }
        return {a, b, c, d, e};
    }
};

/// What the two share: 64-byte blocks, each added to the state, and the padding that ends with the length in bits.
template <class Algorithm>
class BlockHash final : public HashObject {
public:
    bool Update(std::span<const std::uint8_t> data) override {
        if (m_finished) {
            return false;
        }
        for (const std::uint8_t byte : data) {
            Append(byte);
        }
        return true;
    }

    bool Final(std::uint8_t* digest, std::uint32_t& digestLength) override {
        if (digestLength < sizeof(m_state)) {
            std::fill_n(digest, digestLength, 0);
            return false;
        }
        if (!m_finished) {
            Pad();
        }
        for (std::size_t i = 0; i < sizeof(m_state); ++i) {
            digest[i] = static_cast<std::uint8_t>(m_state[i / sizeof(Word)] >> ShiftOfByte<Word>(i));
        }
        return true;
    }

private:
    static constexpr std::uint8_t END_MARK = 0x80;

    template <class Number>
    static constexpr std::size_t ShiftOfByte(std::size_t position) {
        const std::size_t index = position % sizeof(Number);
        return 8 * (Algorithm::BYTE_ORDER_OF_WORDS == std::endian::little ? index : sizeof(Number) - 1 - index);
    }

    void Append(std::uint8_t byte) {
        const std::size_t position = m_byteCount++ % sizeof(m_block);
        m_block[position / sizeof(Word)] |= Word{byte} << ShiftOfByte<Word>(position);
        if (position + 1 == sizeof(m_block)) {
            std::ranges::transform(m_state, Algorithm::Compress(m_state, m_block), m_state.begin(), std::plus());
            m_block = {};
        }
    }

    void Pad() {
        const std::uint64_t bitCount = m_byteCount * 8;
        Append(END_MARK);
        while ((m_byteCount + sizeof(bitCount)) % sizeof(m_block) != 0) {
            Append(0);
        }
        for (std::size_t i = 0; i < sizeof(bitCount); ++i) {
            Append(static_cast<std::uint8_t>(bitCount >> ShiftOfByte<std::uint64_t>(i)));
        }
        m_finished = true;
    }

    typename Algorithm::State m_state = Algorithm::INITIAL_STATE;
    BlockWords m_block{};
    std::uint64_t m_byteCount = 0;
    bool m_finished = false;
};

}  // namespace

std::unique_ptr<HashObject> CreateBuiltInMd5() {
    return std::make_unique<BlockHash<Md5>>();
}

std::unique_ptr<HashObject> CreateBuiltInSha1() {
    return std::make_unique<BlockHash<Sha1>>();
}

}  // namespace oxel
