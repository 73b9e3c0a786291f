// The calls that find a file by its name, or list a folder.
#include <algorithm>
#include <deque>
#include <filesystem>

#include "standin/windows/FileNames.h"
#include "standin/windows/core/Errors.h"
#include "standin/windows/files/File.h"

using namespace oxel;
using namespace oxel::standin;

namespace {

struct FileSearch final : KernelObject {
    Location current;
    std::deque<std::string> remaining;  ///< The names in the same folder that are yet to be given.
};

bool Describe(const Location& location, WIN32_FIND_DATAW& found) {
    const std::optional<FileFacts> facts = FactsOf(location);
    if (facts) {
        found = {};
        facts->Describe(found);
        // Only these two keep their trailing dots.
        const std::string& name = location.name;
        const bool isDots = name == "." || name == "..";
        CopyOut(isDots ? WString(name.size(), '.') : ToWindowsName(name), found.cFileName, MAX_PATH);
    }
    return facts.has_value();
}

bool FindByName(WStringView path, FileSearch& search) {
    const std::optional<HostPath> hostPath = ParsePath(path);
    std::optional<Location> location = hostPath ? Locate(*hostPath) : std::nullopt;
    if (location) {
        search.current = std::move(*location);
    }
    return location.has_value();
}

/// As on Windows, the listing begins with "." and "..". The other names follow in the order of their bytes.
bool ListFolder(WStringView path, FileSearch& search) {
    const auto openFolder = [](int at, const char* name) {
        return openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    };
    const std::optional<HostPath> hostPath = ParsePath(path);
    search.current = {Descriptor(hostPath ? CallOn(*hostPath, openFolder) : -1), "."};
    if (!search.current.folder) {
        return GetLastError() == ERROR_FILE_NOT_FOUND && Fail(ERROR_PATH_NOT_FOUND);
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(PathThrough(search.current.folder), error), end;
         !error && entry != end; entry.increment(error)) {
        search.remaining.push_back(entry->path().filename());
    }
    std::ranges::sort(search.remaining);
    search.remaining.emplace_front("..");
    return !error || Fail(ERROR_ACCESS_DENIED);
}

}  // namespace

HANDLE FindFirstFileW(const WCHAR* path, WIN32_FIND_DATAW* found) {
    const WStringView text = ViewOrEmpty(path);
    if (FaultInjected(__func__, text)) {
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FileSearch>();
    const bool started =
        text.ends_with(TEXT("\\*")) ? ListFolder(text.substr(0, text.size() - 1), *search) : FindByName(text, *search);
    return started && Describe(search->current, *found) ? HandleFor(std::move(search)) : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* found) {
    const auto search = ObjectOf<FileSearch>(handle);
    if (!search) {
        return FALSE;
    }
    // A file that has gone since the search began is left out.
    while (!search->remaining.empty()) {
        search->current.name = std::move(search->remaining.front());
        search->remaining.pop_front();
        if (Describe(search->current, *found)) {
            return TRUE;
        }
    }
    return Fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE search) {
    return RemoveHandleOf<FileSearch>(search);
}
