// A prepared SQLite statement, with the record set that reads its rows.
#pragma once

#include <memory>

#include "utility/kitCommon/db/DbStatement.h"
#include "utility/kitCommon/db/sqlite/SqliteConnection.h"
#include "utility/kitCommon/db/sqlite/SqliteDbRecordSet.h"

namespace oxel {

class SqliteDbStatement final : public DbStatement {
public:
    ~SqliteDbStatement() override { Finalize(); }

    void Prepare(DbLayer* layer, const WCHAR* sql) override;
    void Finalize() noexcept override;

    DbStep Execute() override;
    DbRecordSet* ExecuteQuery() override;
    void Reset() override;

    void BindNull(int index) override;
    void BindBlob(int index, const void* data, size_t bytes) override;
    void BindText16(int index, const WCHAR* text, size_t characters) override;
    void BindText(int index, const char* text, size_t bytes) override;

    int64_t LastInsertRowId() const override;
    int Changes() const override;

    /// Throws unless the statement is prepared.
    sqlite3_stmt* Handle() const;
    bool IsAtEnd() const noexcept { return m_atEnd; }

private:
    void BindInteger(int index, int64_t value) override;
    void BindReal(int index, double value) override;

    bool IsPrepared() const noexcept { return m_handle != nullptr && m_connection->IsOpen(); }

    /// Calls an SQLite routine on the prepared statement, and throws its failure.
    template <class Routine, class... Arguments>
    int Call(Routine routine, Arguments... arguments);

    std::shared_ptr<SqliteConnection> m_connection;
    sqlite3_stmt* m_handle = nullptr;  ///< Dangles once the connection has closed.
    SqliteDbRecordSet m_recordSet;
    bool m_atEnd = false;
    bool m_stepFailed = false;
};

}  // namespace oxel
