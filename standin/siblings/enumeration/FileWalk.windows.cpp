/*
 * Lists folders by their full Windows path, with find data that already holds each entry's
 * attributes and size. WalkFolder sends the folder's record, then searches it and passes each
 * entry to VisitEntry, which extends m_folder and calls WalkFolder again for a subfolder. A stop
 * ends all levels, a skip only the folder that it answers. A folder that cannot be listed goes to
 * the listener, and the walk continues.
 */
#include "standin/siblings/enumeration/FileWalk.h"

#include <windows.h>

#include <memory>

#include "platform/ScopeExit.h"
#include "standin/portable/Paths.h"

namespace oxel::standin {
namespace {

/// Bounds the recursion, whose every level holds a search. Deeper folders are reported as not scanned.
constexpr std::size_t MAX_FOLDER_PATH = 4096;

// This prefix lifts the MAX_PATH limit, but also turns off the normalising of the path, so what
// follows must be a full path with backslashes.
constexpr WStringView LONG_PATH_PREFIX = TEXT("\\\\?\\");
constexpr WStringView UNC_PREFIX = TEXT("\\\\");
constexpr WStringView LONG_UNC_PREFIX = TEXT("\\\\?\\UNC\\");

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

/// What lies in the folder, however long its path.
WString SearchPattern(WStringView folder) {
    WString pattern;
    // This test must come first, because a long path also starts with the two backslashes of a
    // network path. C:\a becomes \\?\C:\a\*, and \\server\share becomes \\?\UNC\server\share\*.
    if (folder.starts_with(LONG_PATH_PREFIX)) {
        pattern = folder;
    } else if (folder.starts_with(UNC_PREFIX)) {
        pattern.append(LONG_UNC_PREFIX).append(folder.substr(UNC_PREFIX.size()));
    } else {
        pattern.append(LONG_PATH_PREFIX).append(folder);
    }
    return pattern.append(TEXT("\\*"));
}

/// Links, junctions and mount points name another place; other reparse points, such as files stored elsewhere by a
/// filter, are files with content.
bool IsLink(const WIN32_FIND_DATAW& entry) {
    // dwReserved0 holds the reparse tag only when the attribute is set, hence the order of the two
    // tests.
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(entry.dwReserved0);
}

std::uint64_t SizeOf(const WIN32_FIND_DATAW& entry) {
    // The high half is widened before the shift, which would be undefined on 32 bits. High 1 and
    // low 5 give 4294967301.
    return std::uint64_t{entry.nFileSizeHigh} << 32 | entry.nFileSizeLow;
}

}  // namespace

struct FileWalk::Walker {
    static Status WalkFolder(FileWalk& walk) {
        if (const Status answer = walk.SendFolder(); answer != OXEL_SUCCESS) {
            return answer == OXEL_ENUM_SKIP_FOLDER ? OXEL_SUCCESS : answer;
        }
        if (walk.m_folder.size() >= MAX_FOLDER_PATH) {
            return walk.Skip(walk.m_folder, std::make_error_code(std::errc::filename_too_long));
        }
        // On the heap, because each level of the recursion keeps its own entry alive while the
        // levels below it run.
        const auto entry = std::make_unique<WIN32_FIND_DATAW>();
        const HANDLE search = FindFirstFileExW(SearchPattern(walk.m_folder).c_str(), FindExInfoBasic, entry.get(),
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            // The root of an empty drive has not even a "." entry, so finding nothing there is no
            // failure.
            return GetLastError() == ERROR_FILE_NOT_FOUND ? OXEL_SUCCESS : walk.Skip(walk.m_folder, LastError());
        }
        const ScopeExit close([search] { FindClose(search); });
        do {
            if (VisitEntry(walk, *entry) == OXEL_ENUM_STOP) {
                return OXEL_ENUM_STOP;
            }
        } while (FindNextFileW(search, entry.get()));
        // FindNextFileW returns false both at the end and on failure; only the error code tells
        // them apart. It is read before the search is closed.
        return GetLastError() == ERROR_NO_MORE_FILES ? OXEL_SUCCESS : walk.Skip(walk.m_folder, LastError());
    }

    static Status VisitEntry(FileWalk& walk, const WIN32_FIND_DATAW& entry) {
        // A view into the entry's buffer, which holds until the next FindNextFileW on the same
        // search.
        const WStringView name = entry.cFileName;
        if (name == TEXT(".") || name == TEXT("..") || IsLink(entry)) {
            return OXEL_SUCCESS;
        }
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return walk.SendFile(name, SizeOf(entry));
        }
        if (!walk.m_recurse) {
            return OXEL_SUCCESS;
        }
        // Restores the shared path on each way out, so that the next entry is not taken for a
        // child of this one.
        const ScopeExit leave([&walk, length = walk.m_folder.size()] { walk.m_folder.resize(length); });
        walk.m_folder.append(TEXT("\\")).append(name);
        return WalkFolder(walk);
    }
};

Status FileWalk::OfFile(WStringView path) {
    const std::optional<std::filesystem::path> file = portable::ToHostPath(path);
    const std::size_t separator = path.rfind(TEXT('\\'));
    const WStringView name = path.substr(separator + 1);
    // A file's name cannot hold wildcards, so the search finds the file alone. Only the name is a pattern to the
    // search: the "?" of a long-path prefix is none.
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        file && name.find_first_of(TEXT("*?")) == WStringView::npos
            ? FindFirstFileExW(file->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0)
            : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) {
        return OXEL_ERR_NOT_FOUND;
    }
    // The entry is already filled and one result is enough, so the search is closed before the
    // checks that may return.
    FindClose(search);
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsLink(entry)) {
        return OXEL_ERR_NOT_FOUND;
    }
    m_folder = path.substr(0, separator);
    return SendFile(name, SizeOf(entry));
}

Status FileWalk::OfFolder(WStringView path, bool recurse) {
    // Only tells whether the path can be converted; the search uses the Windows path. A folder
    // that converts but cannot be listed goes to the listener, and the call still succeeds.
    if (!portable::ToHostPath(path)) {
        return OXEL_ERR_NOT_FOUND;
    }
    m_recurse = recurse;
    m_folder = path.substr(0, path.find_last_not_of(TEXT('\\')) + 1);
    return Walker::WalkFolder(*this);
}

}  // namespace oxel::standin
