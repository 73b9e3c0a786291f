#include "standin/siblings/engine/FileContent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {
namespace {

constexpr std::size_t OWN_BUFFER_SIZE = 256 * 1024;

thread_local FileContent* t_mapped = nullptr;
struct sigaction g_previousBusAction;

/// Serves callers that offer no buffer.
std::span<std::uint8_t> OwnBuffer() {
    thread_local std::vector<std::uint8_t> buffer(OWN_BUFFER_SIZE);
    return buffer;
}

/// Reads until the file ends or the space is full, and returns the count. Arriving at the size that the file was
/// known to have, with room to spare, is taken as its end: that saves a second read of nearly every file.
std::optional<std::size_t> ReadInto(std::span<std::uint8_t> space, int file, std::size_t knownSize) {
    std::size_t filled = 0;
    while (filled < space.size()) {
        const ssize_t count = read(file, space.data() + filled, space.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(count);
        if (count == 0 || filled == knownSize) {
            break;
        }
    }
    return filled;
}

}  // namespace

struct FileContent::Loader {
    static Fault Load(FileContent& content, int file, OfferedBuffer buffer, std::uint64_t sizeLimit);
    static Fault Map(FileContent& content, int file);
    static void OnBusError(int number, siginfo_t* info, void* context);
};

FileContent::FileContent(const std::filesystem::path& path, OfferedBuffer buffer, std::uint64_t sizeLimit) {
    // Without O_NONBLOCK a pipe put in the file's place would hold the scan for ever.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    m_fault = file ? Loader::Load(*this, file.Get(), buffer, sizeLimit) : Fault::CannotOpen;
}

FileContent::~FileContent() {
    if (m_mapped) {
        t_mapped = nullptr;
        munmap(const_cast<std::uint8_t*>(m_bytes.data()), m_bytes.size());
    }
}

Fault FileContent::Loader::Load(FileContent& content, int file, OfferedBuffer buffer, std::uint64_t sizeLimit) {
    struct stat facts {};
    if (fstat(file, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return Fault::CannotOpen;
    }
    content.m_identity = {facts.st_dev, facts.st_ino};
    const auto size = static_cast<std::size_t>(facts.st_size);
    if (sizeLimit != 0 && size > sizeLimit) {
        return Fault::TooLarge;
    }
    if (facts.st_ctime < buffer.filledSince && size <= buffer.space.size()) {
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

Fault FileContent::Loader::Map(FileContent& content, int file) {
    [[maybe_unused]] static const int guarded = [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        return sigaction(SIGBUS, &action, &g_previousBusAction);
    }();

    const off_t size = lseek(file, 0, SEEK_END);
    void* start =
        size > 0 ? mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file, 0) : MAP_FAILED;
    if (start == MAP_FAILED) {
        return Fault::CannotRead;
    }
    content.m_bytes = {static_cast<const std::uint8_t*>(start), static_cast<std::size_t>(size)};
    content.m_mapped = true;
    t_mapped = &content;
    return Fault::None;
}

// Reading a mapping past the new end of a truncated file raises SIGBUS. Zero pages take the mapping's place and the
// read is repeated, so whichever library was reading runs to its end in good order.
void FileContent::Loader::OnBusError(int /*number*/, siginfo_t* info, void* /*context*/) {
    if (FileContent* content = t_mapped) {
        auto* start = const_cast<std::uint8_t*>(content->m_bytes.data());
        const std::size_t size = content->m_bytes.size();
        const auto* address = static_cast<const std::uint8_t*>(info->si_addr);
        if (address >= start && address < start + size &&
            mmap(start, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            content->m_truncated = true;
            return;
        }
    }
    sigaction(SIGBUS, &g_previousBusAction, nullptr);  // not ours: the repeated access meets the earlier handler
}

}  // namespace oxel::standin
