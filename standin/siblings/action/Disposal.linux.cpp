#include "standin/siblings/action/Disposal.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "standin/windows/files/Descriptor.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t COPY_PIECE_SIZE = std::size_t{1} << 24;

/// Passes on the result of a system call, or throws its error.
template <typename Result>
Result Check(Result result) {
    if (result < 0) {
        throw std::system_error(errno, std::generic_category());
    }
    return result;
}

/// A name in a folder that is held open, so that renaming the folders above it changes nothing.
struct Place {
    Descriptor folder;
    std::string name;
};

Place LocateRegularFile(const fs::path& file) {
    Descriptor folder(Check(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)));
    for (const fs::path& step : file.parent_path().relative_path()) {
        folder = Descriptor(Check(openat(folder.Get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    }
    struct stat facts {};
    Check(fstatat(folder.Get(), file.filename().c_str(), &facts, AT_SYMLINK_NOFOLLOW));
    if (!S_ISREG(facts.st_mode)) {
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
    }
    return {std::move(folder), file.filename()};
}

std::string NewQuarantineName() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char time[sizeof "YYYYMMDD-hhmmss"] = {};
    std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", gmtime_r(&now, &utc));
    std::random_device random;
    return std::string(time) + "-" + std::to_string(std::uniform_int_distribution<std::uint64_t>()(random));
}

/// Creates a file that its owner alone can read, has `fill` write it, and leaves it on disk whole or not at all.
template <typename Fill>
void CreateDurably(int folder, const std::string& name, Fill fill) {
    const Descriptor file(
        Check(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR)));
    try {
        fill(file.Get());
        Check(fsync(file.Get()));
        Check(fsync(folder));
    } catch (const std::system_error&) {
        unlinkat(folder, name.c_str(), 0);
        throw;
    }
}

void WriteAll(int file, std::string_view text) {
    while (!text.empty()) {
        text.remove_prefix(static_cast<std::size_t>(Check(write(file, text.data(), text.size()))));
    }
}

void CopyThenRemove(const Place& from, const Place& to) {
    const Descriptor original(
        Check(openat(from.folder.Get(), from.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
    CreateDurably(to.folder.Get(), to.name, [&](int copy) {
        while (Check(sendfile(copy, original.Get(), nullptr, COPY_PIECE_SIZE)) != 0) {
        }
    });
    if (unlinkat(from.folder.Get(), from.name.c_str(), 0) != 0) {
        const int error = errno;
        unlinkat(to.folder.Get(), to.name.c_str(), 0);
        throw std::system_error(error, std::generic_category());
    }
}

void Move(const Place& from, const Place& to) {
    const int result =
        renameat2(from.folder.Get(), from.name.c_str(), to.folder.Get(), to.name.c_str(), RENAME_NOREPLACE);
    // EINVAL: the file system cannot rename without the risk of replacing.
    if (result != 0 && (errno == EXDEV || errno == EINVAL)) {
        CopyThenRemove(from, to);
    } else {
        Check(result);
    }
}

}  // namespace

std::error_code DeleteInfectedFile(const fs::path& file) try {
    const Place place = LocateRegularFile(file);
    Check(unlinkat(place.folder.Get(), place.name.c_str(), 0));
    return {};
} catch (const std::system_error& error) {
    return error.code();
}

std::error_code QuarantineFile(const fs::path& file, std::string_view detection, const fs::path& folder) try {
    const Place from = LocateRegularFile(file);
    mkdir(folder.c_str(), S_IRWXU);  // opening it tells whether it is there
    const Place to{Descriptor(Check(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))), NewQuarantineName()};

    // The note comes first: a file in quarantine is never without one. The path is last, as it may hold any byte.
    const std::string noteName = to.name + ".note";
    const std::string note = "detection: " + std::string(detection) + "\npath: " + file.string() + "\n";
    CreateDurably(to.folder.Get(), noteName, [&](int noteFile) { WriteAll(noteFile, note); });
    try {
        Move(from, to);
    } catch (const std::system_error&) {
        unlinkat(to.folder.Get(), noteName.c_str(), 0);
        throw;
    }
    return {};
} catch (const std::system_error& error) {
    return error.code();
}

}  // namespace oxel::standin
