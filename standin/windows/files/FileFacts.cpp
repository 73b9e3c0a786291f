#include "standin/windows/files/FileFacts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <tuple>

#include "standin/windows/core/Errors.h"
#include "standin/windows/core/Immortal.h"
#include "standin/windows/core/Time.h"

namespace oxel::standin {
namespace {

constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr DWORD HOST_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                  FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_NORMAL;

/// The attributes that the host has no place for. They are not kept with the file, where its owner could use them
/// (offline, for one) to keep it from being scanned.
class RememberedAttributes {
public:
    static std::optional<DWORD> Of(const FileFacts& file) {
        if (!s_any) {
            return std::nullopt;
        }
        const std::shared_lock lock(Get().m_mutex);
        const auto found = Get().m_attributes.find(KeyOf(file));
        return found == Get().m_attributes.end() ? std::nullopt : std::optional(found->second);
    }

    static void Set(const FileFacts& file, DWORD attributes) {
        const std::scoped_lock lock(Get().m_mutex);
        Get().m_attributes[KeyOf(file)] = attributes;
        s_any = true;
    }

private:
    /// With the creation time, because inode numbers are used again.
    using Key = std::tuple<FileId, DWORD, DWORD>;

    static Key KeyOf(const FileFacts& file) {
        return {file.id, file.creation.dwHighDateTime, file.creation.dwLowDateTime};
    }

    static RememberedAttributes& Get() { return Immortal<RememberedAttributes>(); }

    static constinit inline std::atomic<bool> s_any = false;
    std::shared_mutex m_mutex;
    std::map<Key, DWORD> m_attributes;
};

DWORD AttributesOf(const FileFacts& file) {
    DWORD attributes = RememberedAttributes::Of(file).value_or(S_ISDIR(file.mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE);
    if (S_ISDIR(file.mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISLNK(file.mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    } else if (!S_ISREG(file.mode)) {
        attributes |= FILE_ATTRIBUTE_DEVICE;
    } else if ((file.mode & WRITE_BITS) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

FILETIME FileTimeOf(const statx_timestamp& time) {
    return ToFileTime(timespec{time.tv_sec, time.tv_nsec});
}

int ReadFacts(int folder, const char* name, FileFacts& facts) {
    struct statx status {};
    if (statx(folder, name, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) < 0) {
        return -1;
    }
    facts.id = {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino};
    facts.mode = status.stx_mode;
    facts.owner = status.stx_uid;
    facts.group = status.stx_gid;
    facts.links = status.stx_nlink;
    facts.size = S_ISREG(status.stx_mode) ? status.stx_size : 0;
    facts.creation = FileTimeOf((status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime);
    facts.lastAccess = FileTimeOf(status.stx_atime);
    facts.lastWrite = FileTimeOf(status.stx_mtime);
    facts.attributes = AttributesOf(facts);
    return 0;
}

std::optional<FileFacts> FactsAt(const Descriptor& folder, const char* name) {
    FileFacts facts;
    return HostCallSucceeded(ReadFacts(folder.Get(), name, facts)) ? std::optional(facts) : std::nullopt;
}

}  // namespace

std::optional<FileFacts> FactsOf(const Descriptor& file) {
    return FactsAt(file, "");
}

std::optional<FileFacts> FactsOf(const Location& location) {
    return FactsAt(location.folder, location.name.c_str());
}

std::optional<FileFacts> FactsOf(const HostPath& path) {
    FileFacts facts;
    const int result = CallOn(path, [&](int folder, const char* name) { return ReadFacts(folder, name, facts); });
    return result < 0 ? std::nullopt : std::optional(facts);
}

std::optional<FileFacts> FactsOf(WStringView path) {
    const std::optional<HostPath> hostPath = ParsePath(path);
    return hostPath ? FactsOf(*hostPath) : std::nullopt;
}

Descriptor Pin(WStringView path) {
    const std::optional<HostPath> hostPath = ParsePath(path);
    const auto pin = [](int folder, const char* name) { return openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); };
    return Descriptor(hostPath ? CallOn(*hostPath, pin) : -1);
}

std::string PathThrough(const Descriptor& file) {
    return "/proc/self/fd/" + std::to_string(file.Get());
}

bool ChangeMode(const Descriptor& file, mode_t mode) {
    return HostCallSucceeded(chmod(PathThrough(file).c_str(), mode & ALLPERMS));
}

bool ChangeAttributes(const Descriptor& file, DWORD attributes, DWORD mask) {
    const std::optional<FileFacts> facts = FactsOf(file);
    if (!facts) {
        return false;
    }
    const DWORD wanted = (facts->attributes & ~mask) | (attributes & mask);
    const DWORD changed = wanted ^ facts->attributes;
    if ((changed & FILE_ATTRIBUTE_READONLY) != 0 && S_ISREG(facts->mode) &&
        !ChangeMode(file, facts->Has(FILE_ATTRIBUTE_READONLY) ? facts->mode | S_IWUSR : facts->mode & ~WRITE_BITS)) {
        return false;
    }
    if ((changed & ~HOST_ATTRIBUTES) != 0) {
        RememberedAttributes::Set(*facts, wanted & ~HOST_ATTRIBUTES);
    }
    return true;
}

}  // namespace oxel::standin
