#include "standin/siblings/engine/FileContent.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "standin/portable/ThreadExit.h"

namespace oxel::standin {
namespace {

constexpr std::size_t OWN_BUFFER_SIZE = 256 * 1024;
constexpr std::int64_t FILE_TICKS_PER_SECOND = 10'000'000;
constexpr std::int64_t UNIX_EPOCH_IN_FILE_TICKS = 11'644'473'600 * FILE_TICKS_PER_SECOND;

using Buffer = std::vector<std::uint8_t>;

/// Serves callers that offer no buffer. Freed as its thread ends, by portable::AtThreadExit, which says why.
std::span<std::uint8_t> OwnBuffer() {
    thread_local Buffer* buffer = nullptr;
    if (buffer == nullptr) {
        buffer = std::make_unique<Buffer>(OWN_BUFFER_SIZE).release();
        // Where no cleanup can be arranged, the buffer lives as long as the process.
        std::ignore =
            portable::AtThreadExit([](void* own) { std::default_delete<Buffer>()(static_cast<Buffer*>(own)); }, buffer);
    }
    return *buffer;
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (*this) {
            CloseHandle(m_handle);
        }
    }
    [[nodiscard]] HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

/// Reads until the file ends or the space is full, and returns the count. Arriving at the size that the file was
/// known to have, with room to spare, is taken as its end: that saves a second read of nearly every file.
std::optional<std::size_t> ReadInto(std::span<std::uint8_t> space, HANDLE file, std::size_t knownSize) {
    std::size_t filled = 0;
    while (filled < space.size()) {
        DWORD count = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(space.size() - filled, MAXDWORD));
        if (!ReadFile(file, space.data() + filled, wanted, &count, nullptr)) {
            return std::nullopt;
        }
        filled += count;
        if (count == 0 || filled == knownSize) {
            break;
        }
    }
    return filled;
}

std::time_t ToUnixTime(LARGE_INTEGER fileTime) {
    return static_cast<std::time_t>((fileTime.QuadPart - UNIX_EPOCH_IN_FILE_TICKS) / FILE_TICKS_PER_SECOND);
}

}  // namespace

/// Windows refuses to cut short a file while a view of it is mapped, so a mapping cannot lose its bytes.
struct FileContent::Loader {
    static Fault Load(FileContent& content, HANDLE file, OfferedBuffer buffer, std::uint64_t sizeLimit) {
        BY_HANDLE_FILE_INFORMATION facts{};
        FILE_BASIC_INFO times{};
        if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &facts) ||
            !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) ||
            (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            return Fault::CannotOpen;
        }
        content.m_identity = {facts.dwVolumeSerialNumber,
                              std::uint64_t{facts.nFileIndexHigh} << 32 | facts.nFileIndexLow};
        const auto size = static_cast<std::size_t>(std::uint64_t{facts.nFileSizeHigh} << 32 | facts.nFileSizeLow);
        if (sizeLimit != 0 && size > sizeLimit) {
            return Fault::TooLarge;
        }
        if (ToUnixTime(times.ChangeTime) < buffer.filledSince && size <= buffer.space.size()) {
            content.m_bytes = buffer.space.first(size);
            return Fault::None;
        }
        const std::span<std::uint8_t> space = buffer.space.empty() ? OwnBuffer() : buffer.space;
        if (size < space.size()) {
            const std::optional<std::size_t> count = ReadInto(space, file, size);
            if (!count) {
                return Fault::CannotRead;
            }
            if (*count < space.size()) {
                content.m_bytes = space.first(*count);
                return Fault::None;
            }
        }
        return Map(content, file);
    }

    static Fault Map(FileContent& content, HANDLE file) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
            return Fault::CannotRead;
        }
        const Handle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
        const void* start = mapping ? MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (start == nullptr) {
            return Fault::CannotRead;
        }
        content.m_bytes = {static_cast<const std::uint8_t*>(start), static_cast<std::size_t>(size.QuadPart)};
        content.m_mapped = true;
        return Fault::None;
    }
};

FileContent::FileContent(const std::filesystem::path& path, OfferedBuffer buffer, std::uint64_t sizeLimit) {
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                                  nullptr));
    m_fault = file ? Loader::Load(*this, file.Get(), buffer, sizeLimit) : Fault::CannotOpen;
}

FileContent::~FileContent() {
    if (m_mapped) {
        UnmapViewOfFile(m_bytes.data());
    }
}

}  // namespace oxel::standin
