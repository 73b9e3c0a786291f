/*
 * Compiles, binds and steps one SQLite statement. Prepare ties it to the layer's open connection;
 * then values are bound, Execute or ExecuteQuery makes the first step, and Reset readies it for
 * another run. Binding and stepping go through Call, which checks the handle and has the
 * connection throw failures. Two flags remember how the last step ended, one for the record set
 * and one for Reset.
 */
#include "utility/kitCommon/db/sqlite/SqliteDbStatement.h"

#include "utility/kitCommon/db/sqlite/SqliteDbLayer.h"

namespace oxel {
namespace {

constexpr int UP_TO_TERMINATOR = -1;

}  // namespace

template <class Routine, class... Arguments>
int SqliteDbStatement::Call(Routine routine, Arguments... arguments) {
    // Comes first because it throws for an unprepared statement, whose m_connection may be empty.
    sqlite3_stmt* handle = Handle();
    return m_connection->Check([&] { return routine(handle, arguments...); });
}

sqlite3_stmt* SqliteDbStatement::Handle() const {
    if (!IsPrepared()) {
        throw SqliteDbException(OXEL_ERR_DB_STATEMENT_NOT_INITIALIZED);
    }
    return m_handle;
}

void SqliteDbStatement::Prepare(DbLayer* layer, const WCHAR* sql) {
    const auto* sqliteLayer = dynamic_cast<SqliteDbLayer*>(layer);
    if (sqliteLayer == nullptr || !sqliteLayer->IsOpen()) {
        throw SqliteDbException(OXEL_ERR_DB_CONNECTION_NOT_OPENED);
    }
    // Drops the earlier statement and its flags, so one object can be prepared repeatedly. If the
    // new SQL fails to compile, SQLite leaves the handle null and the object counts as not
    // prepared.
    Finalize();
    m_connection = sqliteLayer->Connection();
    m_connection->Check(
        [&] { return sqlite3_prepare16_v2(m_connection->Handle(), sql, UP_TO_TERMINATOR, &m_handle, nullptr); });
}

void SqliteDbStatement::Finalize() noexcept {
    // A closed connection has finalized the handle already, and a second finalize would free it
    // twice.
    if (IsPrepared()) {
        sqlite3_finalize(m_handle);
    }
    m_handle = nullptr;
    m_connection.reset();
    m_atEnd = false;
    m_stepFailed = false;
}

DbStep SqliteDbStatement::Execute() {
    m_stepFailed = true;  // Stays set when the step throws.
    m_atEnd = Call(sqlite3_step) == SQLITE_DONE;
    m_stepFailed = false;
    return m_atEnd ? DbStep::Done : DbStep::Row;
}

DbRecordSet* SqliteDbStatement::ExecuteQuery() {
    Execute();
    // Opened after the step, because the set copies IsAtEnd to learn whether there is a first row.
    m_recordSet.Open(this);
    return &m_recordSet;
}

void SqliteDbStatement::Reset() {
    m_atEnd = false;
    if (std::exchange(m_stepFailed, false)) {
        sqlite3_reset(Handle());  // Only repeats the error that the step has thrown already.
    } else {
        Call(sqlite3_reset);
    }
}

void SqliteDbStatement::BindNull(int index) {
    Call(sqlite3_bind_null, index);
}

void SqliteDbStatement::BindInteger(int index, int64_t value) {
    Call(sqlite3_bind_int64, index, value);
}

void SqliteDbStatement::BindReal(int index, double value) {
    Call(sqlite3_bind_double, index, value);
}

void SqliteDbStatement::BindBlob(int index, const void* data, size_t bytes) {
    if (bytes == 0) {
        return BindNull(index);
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller may release its
    // buffer afterwards.
    Call(sqlite3_bind_blob64, index, data, bytes, SQLITE_TRANSIENT);
}

void SqliteDbStatement::BindText16(int index, const WCHAR* text, size_t characters) {
    if (characters == 0) {
        return BindNull(index);
    }
    // The length is wanted in bytes: with a 2-byte WCHAR, 5 characters are passed as 10.
    Call(sqlite3_bind_text64, index, reinterpret_cast<const char*>(text), characters * sizeof(WCHAR), SQLITE_TRANSIENT,
         uint8_t{SQLITE_UTF16});
}

void SqliteDbStatement::BindText(int index, const char* text, size_t bytes) {
    if (bytes == 0) {
        return BindNull(index);
    }
    Call(sqlite3_bind_text64, index, text, bytes, SQLITE_TRANSIENT, uint8_t{SQLITE_UTF8});
}

int64_t SqliteDbStatement::LastInsertRowId() const {
    // SQLite keeps this value per connection, so an insert through another statement of the same
    // connection replaces it.
    return sqlite3_last_insert_rowid(sqlite3_db_handle(Handle()));
}

int SqliteDbStatement::Changes() const {
    return sqlite3_changes(sqlite3_db_handle(Handle()));
}

}  // namespace oxel
