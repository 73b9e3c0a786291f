// A connection to an SQLite file, set up as a private cache: exclusive locking and no rollback journal.
#pragma once

#include <memory>

#include "utility/kitCommon/db/DbLayer.h"
#include "utility/kitCommon/db/sqlite/SqliteConnection.h"

namespace oxel {

class SqliteDbLayer final : public DbLayer {
public:
    ~SqliteDbLayer() override { Close(); }

    DbKind GetType() const noexcept override { return DbKind::Sqlite; }

    /// When the file opens but cannot be set up, this throws and the connection stays open.
    void Open(const WCHAR* path) override;
    void Close() noexcept override;
    bool IsOpen() const noexcept override { return m_connection != nullptr; }

    void BeginTransaction() override { ChangeTransaction("BEGIN TRANSACTION", true); }
    void Commit() override { ChangeTransaction("COMMIT", false); }
    void Rollback() override { ChangeTransaction("ROLLBACK", false); }

    /// Empty when closed.
    const std::shared_ptr<SqliteConnection>& Connection() const noexcept { return m_connection; }

private:
    void ChangeTransaction(const char* sql, bool inTransaction);

    std::shared_ptr<SqliteConnection> m_connection;
    bool m_inTransaction = false;
};

}  // namespace oxel
