// One opening of a database file, shared by the layer and its statements so that they learn when it closes.
#pragma once

#include <sqlite3.h>

#include "platform/ScopeExit.h"
#include "utility/kitCommon/db/sqlite/SqliteDbException.h"

namespace oxel {

class SqliteConnection {
public:
    explicit SqliteConnection(const WCHAR* path);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() { Close(); }

    /// Finalizes every statement that is still prepared; their handles must not be used again.
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_handle != nullptr; }
    sqlite3* Handle() const noexcept { return m_handle; }

    void Exec(const char* sql) const;

    /// Makes one SQLite call and returns its result, or throws it with the connection's message.
    template <class Call>
    int Check(Call call) const {
        // Another thread's call would replace the message, and free it, before it is copied.
        sqlite3_mutex* mutex = sqlite3_db_mutex(m_handle);
        sqlite3_mutex_enter(mutex);
        const ScopeExit leave([mutex] { sqlite3_mutex_leave(mutex); });

        const int result = call();
        if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) {
            throw SqliteDbException(result, LastMessage());
        }
        return result;
    }

private:
    WString LastMessage() const;

    sqlite3* m_handle = nullptr;
};

}  // namespace oxel
