#include "standin/siblings/engine/Archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string_view>
#include <utility>

namespace oxel::standin {
namespace {

using namespace std::string_view_literals;

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    ArchiveSignature strength = ArchiveSignature::Strong;
};

constexpr std::size_t TAR_SIGNATURE_OFFSET = 257;

constexpr Signature SIGNATURES[] = {
    {0, "PK\x03\x04"sv},                        // zip
    {0, "7z\xBC\xAF\x27\x1C"sv},                // 7-Zip
    {0, "Rar!\x1A\x07"sv},                      // RAR 4 and 5
    {0, "MSCF\0\0\0\0"sv},                      // cabinet
    {0, "xar!\0"sv},                            // xar
    {0, "!<arch>\n"sv},                         // ar, Debian package
    {0, "\xED\xAB\xEE\xDB"sv},                  // RPM
    {0, "\x1F\x8B\x08"sv},                      // gzip
    {4, "1AY&SY"sv},                            // bzip2
    {0, "\xFD\x37zXZ\0"sv},                     // xz
    {0, "LZIP\x01"sv},                          // lzip
    {0, "\x28\xB5\x2F\xFD"sv},                  // Zstandard
    {0, "\x04\x22\x4D\x18"sv},                  // LZ4
    {TAR_SIGNATURE_OFFSET, "ustar\0"sv},        // tar
    {TAR_SIGNATURE_OFFSET, "ustar  \0"sv},      // GNU tar
    {32768, "\x01\x43\x44\x30\x30\x31\x01"sv},  // ISO 9660
    {154, "\0 "sv, ArchiveSignature::Weak},     // the end of an old tar's checksum
    {0, "07070"sv, ArchiveSignature::Weak},     // cpio
    {0, "\xC7\x71"sv, ArchiveSignature::Weak},  // binary cpio
    {2, "-lh"sv, ArchiveSignature::Weak},       // LHA
    {0, "WARC/"sv, ArchiveSignature::Weak},     // web archive
    {0, "\x5D\0\0"sv, ArchiveSignature::Weak},  // LZMA
    {0, "\x1F\x9D"sv, ArchiveSignature::Weak},  // compress
};

/// A zip is read from its end, so anything may stand before it: a self-extractor, for one. Its digital
/// signature may follow; libarchive looks this far back.
constexpr std::string_view ZIP_END_RECORD = "PK\x05\x06"sv;
constexpr std::size_t ZIP_END_SEARCH_LENGTH = std::size_t{16} << 10;

using Support = int (*)(archive*);

// Listed one by one: libarchive's "all" includes filters that run other programs and a format that reads the disk.
constexpr Support COMPRESSIONS[] = {
    archive_read_support_filter_bzip2, archive_read_support_filter_compress, archive_read_support_filter_gzip,
    archive_read_support_filter_lz4,   archive_read_support_filter_lzip,     archive_read_support_filter_lzma,
    archive_read_support_filter_rpm,   archive_read_support_filter_xz,       archive_read_support_filter_zstd,
    archive_read_support_format_raw,   archive_read_support_format_empty,
};

constexpr Support FORMATS[] = {
    archive_read_support_format_7zip, archive_read_support_format_ar,      archive_read_support_format_cab,
    archive_read_support_format_cpio, archive_read_support_format_iso9660, archive_read_support_format_lha,
    archive_read_support_format_rar,  archive_read_support_format_rar5,    archive_read_support_format_tar,
    archive_read_support_format_warc, archive_read_support_format_xar,     archive_read_support_format_zip,
};

constexpr Support TAR_ONLY[] = {archive_read_support_format_tar};
constexpr Support ONE_MEMBER[] = {archive_read_support_format_raw, archive_read_support_format_empty};

std::unique_ptr<archive, int (*)(archive*)> NewReader(std::span<const Support> supports) {
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    if (!reader) {
        throw std::bad_alloc();
    }
    for (const Support support : supports) {
        support(reader.get());
    }
    // Members may hide behind the marker that ends a tar.
    archive_read_set_format_option(reader.get(), "tar", "read_concatenated_archives", "1");
    return reader;
}

std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsTar(ByteView bytes) {
    return bytes.size() > TAR_SIGNATURE_OFFSET && AsText(bytes).substr(TAR_SIGNATURE_OFFSET).starts_with("ustar");
}

}  // namespace

ArchiveSignature FindArchiveSignature(ByteView bytes) {
    const std::string_view text = AsText(bytes);
    for (const Signature& signature : SIGNATURES) {
        if (signature.offset < text.size() && text.substr(signature.offset).starts_with(signature.bytes)) {
            return signature.strength;
        }
    }
    const std::string_view tail = text.substr(text.size() - std::min(text.size(), ZIP_END_SEARCH_LENGTH));
    return tail.find(ZIP_END_RECORD) != std::string_view::npos ? ArchiveSignature::Weak : ArchiveSignature::None;
}

Archive::Archive(ByteView bytes, std::string name, std::uint64_t& budget)
    : m_name(std::move(name)),
      m_budget(budget),
      m_decompressor(NewReader(COMPRESSIONS)),
      m_reader(nullptr, archive_read_free) {
    if (archive_read_open_memory(m_decompressor.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return;
    }
    if (archive_filter_count(m_decompressor.get()) > 1) {  // the memory itself counts as one
        m_open = OpenCompressedContent();
    } else {
        m_decompressor.reset();
        m_reader = NewReader(FORMATS);
        m_open = archive_read_open_memory(m_reader.get(), bytes.data(), bytes.size()) == ARCHIVE_OK;
    }
}

// A tar is read as it comes out, so it may be larger than memory. Anything else is one member: the other formats want
// to seek, and the next layer has them in memory.
bool Archive::OpenCompressedContent() {
    archive_entry* content = nullptr;
    const int result = archive_read_next_header(m_decompressor.get(), &content);
    if (result == ARCHIVE_OK || result == ARCHIVE_EOF) {
        m_firstBlock = result == ARCHIVE_OK ? Decompress() : ByteView();
    }
    if (!m_firstBlock) {
        return false;
    }
    m_reader = IsTar(*m_firstBlock) ? NewReader(TAR_ONLY) : NewReader(ONE_MEMBER);
    const auto feed = [](archive* /*reader*/, void* self, const void** bytes) -> la_ssize_t {
        auto& source = *static_cast<Archive*>(self);
        const std::optional<ByteView> block =
            source.m_firstBlock ? std::exchange(source.m_firstBlock, std::nullopt) : source.Decompress();
        *bytes = block ? block->data() : nullptr;
        return block ? static_cast<la_ssize_t>(block->size()) : ARCHIVE_FATAL;
    };
    return archive_read_open(m_reader.get(), this, nullptr, feed, nullptr) == ARCHIVE_OK;
}

/// The next block, which is empty at the end; nothing after a failure.
std::optional<ByteView> Archive::Decompress() {
    const void* bytes = nullptr;
    std::size_t count = 0;
    la_int64_t offset = 0;
    if (m_budget == 0 || archive_read_data_block(m_decompressor.get(), &bytes, &count, &offset) < ARCHIVE_OK) {
        return std::nullopt;
    }
    Charge(count);
    return ByteView(static_cast<const std::uint8_t*>(bytes), count);
}

std::optional<std::string> Archive::NextMember() {
    const int result = m_open ? archive_read_next_header(m_reader.get(), &m_member) : ARCHIVE_FATAL;
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        m_member = nullptr;
        m_fault = result == ARCHIVE_EOF ? Fault::None : DescribeFailure();
        return std::nullopt;
    }
    if (archive_format(m_reader.get()) == ARCHIVE_FORMAT_RAW) {
        return std::filesystem::path(m_name).stem().string();
    }
    const char* name = archive_entry_pathname_utf8(m_member);
    name = name != nullptr ? name : archive_entry_pathname(m_member);
    return name != nullptr && *name != '\0' ? name : "(unnamed)";
}

std::size_t Archive::Read(std::span<std::uint8_t> space) {
    const std::uint64_t budgetBefore = m_budget;
    const la_ssize_t result = archive_read_data(m_reader.get(), space.data(), space.size());
    m_fault = result < 0 ? DescribeFailure() : Fault::None;
    const std::size_t count = result < 0 ? 0 : static_cast<std::size_t>(result);
    Charge(count - std::min<std::uint64_t>(count, budgetBefore - m_budget));  // less what the decompressor has charged
    return count;
}

bool Archive::IsSolid() const {
    const int family = archive_format(m_reader.get()) & ARCHIVE_FORMAT_BASE_MASK;
    return !m_decompressor && family != ARCHIVE_FORMAT_ZIP && family != ARCHIVE_FORMAT_TAR;
}

Fault Archive::DescribeFailure() const {
    if (m_budget == 0) {
        return Fault::ExpandsTooFar;
    }
    const bool encrypted = m_member != nullptr ? archive_entry_is_encrypted(m_member) != 0
                                               : m_open && archive_read_has_encrypted_entries(m_reader.get()) > 0;
    return encrypted ? Fault::Password : Fault::Damaged;
}

}  // namespace oxel::standin
