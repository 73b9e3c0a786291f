// The engine's patterns: YARA rules, compiled once and matched from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct YR_RULES;

namespace oxel::standin {

using ByteView = std::span<const std::uint8_t>;

/// Rules that cannot be read or compiled. The text names the file and, where there is one, the line.
struct RulesError : std::runtime_error {
    using runtime_error::runtime_error;
};

struct Match {
    bool completed = true;  ///< False when matching gave up: the bytes are not known to be clean.
    std::string_view rule;  ///< The first rule that matched, or empty. It lives as long as the rules.
};

/// Bytes that lie at an address.
struct Block {
    std::uint64_t address = 0;
    ByteView bytes;
};

/// An object that is too large, or too scattered, to be given at once.
class BlockSource {
public:
    virtual ~BlockSource() = default;

    /// Goes back to before the first block. Some conditions have the object read again.
    virtual void Rewind() = 0;
    /// In ascending order; they may overlap. The bytes hold until the next call.
    virtual std::optional<Block> Next() = 0;
};

class Rules {
public:
    /// Knows the EICAR test file and the harmless marker that samples/ holds.
    static Rules Default();
    /// Throws RulesError.
    static Rules FromFile(const std::filesystem::path& file);
    /// Compiles on a thread of its own, so that the caller can go on meanwhile. Scans wait for the rules, and give
    /// up when they failed; Await tells why.
    static Rules InBackground(std::function<Rules()> compile);

    /// Throws the RulesError, or whatever else the compilation threw, of rules that failed.
    void Await() const;

    [[nodiscard]] Match Scan(ByteView bytes) const;
    /// The strings of one rule may lie in different blocks.
    [[nodiscard]] Match Scan(BlockSource& blocks) const;

    /// The compiled form: it changes with the rules, and with any file that they include.
    [[nodiscard]] std::string Image() const;

private:
    struct Compilation;

    Rules(const std::string& source, const std::string& name);
    explicit Rules(std::shared_ptr<const Compilation> compilation) : m_compilation(std::move(compilation)) {}

    /// Null when they failed.
    [[nodiscard]] const std::shared_ptr<YR_RULES>& Compiled() const;

    std::shared_ptr<const Compilation> m_compilation;
};

}  // namespace oxel::standin
