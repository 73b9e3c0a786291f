// Reads the members of an archive that lies in memory, with libarchive. Nothing is written to disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "standin/siblings/engine/Fault.h"
#include "standin/siblings/engine/Rules.h"

struct archive;
struct archive_entry;

namespace oxel::standin {

/// How sure the first and last bytes of an object make it that the object is an archive.
enum class ArchiveSignature {
    None,
    Weak,    ///< Ordinary data has it by chance, so failing to open the object means nothing.
    Strong,  ///< Failing to open the object means that it is damaged.
};

/// Far cheaper than letting libarchive try, and asked of every file.
ArchiveSignature FindArchiveSignature(ByteView bytes);

class Archive {
public:
    /// Every byte that is expanded, wanted or not, is taken from the budget. The name serves for the content of a
    /// compressed file, which has none of its own.
    Archive(ByteView bytes, std::string name, std::uint64_t& budget);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// Moves to the next member and gives its name. Empty at the end, and when the archive cannot be read further.
    std::optional<std::string> NextMember();

    /// Expands more of the current member. Returns the count of bytes; 0 at its end and after a failure.
    std::size_t Read(std::span<std::uint8_t> space);

    /// What went wrong in the last of the two calls above.
    [[nodiscard]] Fault LastFault() const { return m_fault; }

    /// Whether moving on to the next member would expand the rest of this one outside the budget.
    [[nodiscard]] bool IsSolid() const;

private:
    using Reader = std::unique_ptr<archive, int (*)(archive*)>;

    bool OpenCompressedContent();
    std::optional<ByteView> Decompress();
    void Charge(std::size_t count) { m_budget -= std::min<std::uint64_t>(m_budget, count); }
    [[nodiscard]] Fault DescribeFailure() const;

    std::string m_name;
    std::uint64_t& m_budget;
    Reader m_decompressor;  ///< Feeds the reader; null when the archive as a whole is not compressed.
    std::optional<ByteView> m_firstBlock;
    Reader m_reader;
    archive_entry* m_member = nullptr;
    Fault m_fault = Fault::None;
    bool m_open = false;
};

}  // namespace oxel::standin
