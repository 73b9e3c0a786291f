// Makes SQLite understand Windows paths, as its Windows build does.
#include <sqlite3.h>
#include <windows.h>

#include <exception>
#include <string_view>

#include "standin/windows/Drives.h"

namespace oxel::standin {
namespace {

WString FromUtf8(std::string_view text) {
    WString wide(text.size(), 0);
    const int size = static_cast<int>(text.size());
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), size));
    return wide;
}

/// The host's own file system layer, but for the one step that resolves a name. The default while it lives.
class WindowsPathVfs : sqlite3_vfs {
public:
    explicit WindowsPathVfs(sqlite3_vfs* host) : sqlite3_vfs(*host), m_host(host) {
        zName = "windows-paths";
        xFullPathname = &Resolve;
        sqlite3_vfs_register(this, /*makeDflt=*/1);
    }
    WindowsPathVfs(const WindowsPathVfs&) = delete;
    WindowsPathVfs& operator=(const WindowsPathVfs&) = delete;
    ~WindowsPathVfs() { sqlite3_vfs_unregister(this); }

private:
    static int Resolve(sqlite3_vfs* self, const char* name, int capacity, char* resolved) try {
        // Whoever else uses SQLite in this process keeps its host paths.
        const std::optional<std::filesystem::path> path = name[0] == '/' ? name : ToHostPath(FromUtf8(name));
        sqlite3_vfs* host = static_cast<WindowsPathVfs*>(self)->m_host;
        return path ? host->xFullPathname(host, path->c_str(), capacity, resolved) : SQLITE_CANTOPEN;
    } catch (const std::exception&) {
        return SQLITE_CANTOPEN;
    }

    sqlite3_vfs* m_host;
};

WindowsPathVfs g_vfs(sqlite3_vfs_find(nullptr));

}  // namespace
}  // namespace oxel::standin
