/*
 * Opens a file by its reference number, asks the system for its name, which comes without the
 * drive, and joins that to the volume's path. The name's length is not known beforehand, so each
 * buffer starts at a size that suits ordinary names and grows to the size that the failed attempt
 * reported.
 */
#include "filescan/journal/FileByFrn.h"

#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "platform/Log.h"
#include "utility/kitCommon/ScopedHandle.h"

namespace oxel {
namespace {

std::optional<WString> NameOf(const ScopedHandle& file) {
    constexpr std::size_t NAME_OFFSET = offsetof(FILE_NAME_INFO, FileName);

    std::vector<std::byte> reply(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR));
    for (;;) {
        const bool whole =
            GetFileInformationByHandleEx(file.Get(), FileNameInfo, reply.data(), static_cast<DWORD>(reply.size()));
        const DWORD nameSize = reinterpret_cast<const FILE_NAME_INFO*>(reply.data())->FileNameLength;
        const bool fits = NAME_OFFSET + nameSize <= reply.size();
        if (whole && fits) {
            WString name(nameSize / sizeof(WCHAR), 0);
            std::memcpy(name.data(), reply.data() + NAME_OFFSET, name.size() * sizeof(WCHAR));
            return name;
        }
        // Only a name that was cut off is worth another round; its length field already holds the
        // full size. The buffer starts zeroed, so a call that fails without writing a length reads
        // as 0, fits, and ends here.
        if (fits || GetLastError() != ERROR_MORE_DATA) {
            return std::nullopt;
        }
        reply.resize(sizeof(FILE_NAME_INFO) + nameSize);
    }
}

}  // namespace

bool QueryFileNameByFrn(HANDLE volume, std::uint64_t frn, WCHAR* buffer, std::size_t& length) {
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(frn);
    const ScopedHandle file(
        OpenFileById(volume, &id, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, 0));
    const std::optional<WString> name = file ? NameOf(file) : std::nullopt;
    if (!name) {
        return false;
    }
    // The terminator needs room too: a capacity of 260 takes 259 characters, and a name of 260
    // asks for 261.
    if (name->size() >= length) {
        length = name->size() + 1;
        return false;
    }
    length = name->copy(buffer, name->size());
    buffer[length] = 0;
    return true;
}

bool GetFullPathByFrn(WStringView volumePath, HANDLE volume, std::uint64_t frn, WString& path) {
    std::size_t length = MAX_PATH;
    WString name(length, 0);
    if (!QueryFileNameByFrn(volume, frn, name.data(), length)) {
        // A name that is too long always raises the length above the capacity, so an unchanged
        // length means another failure.
        if (length == name.size()) {
            return false;
        }
        try {
            name.resize(length);
        } catch (const std::bad_alloc&) {
            LOG_ERROR << "Journal: Can't allocate buffer length " << length << " for querying journal.";
            throw;  // Fails the scan: to go on would pass over a changed file.
        }
        if (!QueryFileNameByFrn(volume, frn, name.data(), length)) {
            LOG_WARNING << "Journal: failed to query full path for FRN.";
            return false;
        }
    }
    if (length < 2 || name.front() != TEXT('\\')) {
        return false;
    }
    // Both parts bring a backslash, so the name's own is left out: `\a\b.txt` has length 8, and 7
    // characters are appended. The count also keeps the buffer's unused end out of the path.
    path.assign(volumePath).append(name, 1, length - 1);
    return true;
}

}  // namespace oxel
