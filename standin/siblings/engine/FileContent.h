// The whole content of a file as one run of bytes: read into a buffer when it fits, mapped when it does not.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>

#include "standin/siblings/engine/Fault.h"
#include "standin/siblings/engine/InfectedFiles.h"
#include "standin/siblings/engine/Rules.h"

namespace oxel::standin {

/// A buffer that the caller offers for a file's content.
struct OfferedBuffer {
    std::span<std::uint8_t> space;
    /// Not 0 when the caller has read the file into the space, at this time or later. The caller does not say how
    /// many bytes that was, so they are used only when the file has not changed since.
    std::time_t filledSince = 0;
};

/// A thread holds at most one at a time.
class FileContent {
public:
    /// Does not follow a link at the end of the path. A size limit of 0 is none.
    FileContent(const std::filesystem::path& path, OfferedBuffer buffer, std::uint64_t sizeLimit);
    ~FileContent();
    FileContent(const FileContent&) = delete;
    FileContent& operator=(const FileContent&) = delete;

    [[nodiscard]] ByteView Bytes() const { return m_bytes; }
    [[nodiscard]] FileIdentity Identity() const { return m_identity; }

    /// Ask again after using the bytes: what is cut off a mapped file meanwhile reads as zeros and counts as a fault.
    [[nodiscard]] Fault GetFault() const { return m_truncated ? Fault::CannotRead : m_fault; }

private:
    struct Loader;  ///< Reads or maps the file: one for each system.

    ByteView m_bytes;
    FileIdentity m_identity;
    bool m_mapped = false;
    std::atomic<bool> m_truncated = false;
    Fault m_fault = Fault::None;
};

}  // namespace oxel::standin
