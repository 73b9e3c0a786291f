/*
 * Opens and closes one SQLite handle and runs plain SQL on it, turning SQLite's failures into
 * exceptions.
 */
#include "utility/kitCommon/db/sqlite/SqliteConnection.h"

namespace oxel {

SqliteConnection::SqliteConnection(const WCHAR* path) {
    if (const int result = sqlite3_open16(path, &m_handle); result != SQLITE_OK) {
        Close();  // SQLite hands out a handle even when it fails.
        // The handle is gone by now, so no message can be read from it.
        throw SqliteDbException(result, {});
    }
}

void SqliteConnection::Close() noexcept {
    if (!IsOpen()) {
        return;
    }
    // sqlite3_close refuses while statements remain, so they are finalized first. Each search
    // starts from null again because the statement just found no longer exists.
    while (sqlite3_stmt* statement = sqlite3_next_stmt(m_handle, nullptr)) {
        sqlite3_clear_bindings(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close(std::exchange(m_handle, nullptr));
}

void SqliteConnection::Exec(const char* sql) const {
    Check([&] { return sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr); });
}

WString SqliteConnection::LastMessage() const {
    const auto* message = static_cast<const WCHAR*>(sqlite3_errmsg16(m_handle));
    return message != nullptr ? message : WString();
}

}  // namespace oxel
