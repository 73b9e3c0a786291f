// Reads the members of an archive that lies in memory, with libarchive. Nothing is written to disk.
#pragma once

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
    /// The name serves for the content of a compressed file, which has none of its own.
    Archive(ByteView bytes, std::string name);

    /// Moves to the next member and gives its name. Empty at the end, and when the archive cannot be read further.
    std::optional<std::string> NextMember();

    /// Expands more of the current member. Returns the count of bytes; 0 at its end and after a failure.
    std::size_t Read(std::span<std::uint8_t> space);

    /// What went wrong in the last of the two calls above.
    [[nodiscard]] Fault LastFault() const { return m_fault; }

    /// Whether moving on to the next member has to expand the rest of this one.
    [[nodiscard]] bool IsSolid() const;

private:
    [[nodiscard]] Fault DescribeFailure() const;

    std::unique_ptr<archive, int (*)(archive*)> m_reader;
    archive_entry* m_member = nullptr;
    std::string m_name;
    Fault m_fault = Fault::None;
    bool m_open = false;
};

}  // namespace oxel::standin
