#include "utility/kitCommon/db/sqlite/SqliteDbLayer.h"

namespace oxel {

void SqliteDbLayer::Open(const WCHAR* path) {
    Close();
    m_connection = std::make_shared<SqliteConnection>(path);
    m_connection->Exec("PRAGMA page_size=4096");
    m_connection->Exec("PRAGMA cache_size=256");
    m_connection->Exec("PRAGMA journal_mode=off");
    m_connection->Exec("PRAGMA locking_mode=exclusive");
    // Without a journal a crash can tear the file whatever is synced, and the cache is rebuilt at every start and
    // whenever its check fails: waiting for the disk at each commit would buy nothing.
    m_connection->Exec("PRAGMA synchronous=off");
}

void SqliteDbLayer::Close() noexcept {
    if (IsOpen()) {
        m_connection->Close();
        m_connection.reset();
    }
    m_inTransaction = false;
}

void SqliteDbLayer::ChangeTransaction(const char* sql, bool inTransaction) {
    if (!IsOpen()) {
        throw SqliteDbException(OXEL_ERR_DB_CONNECTION_NOT_OPENED);
    }
    if (m_inTransaction == inTransaction) {
        throw SqliteDbException(OXEL_ERR_DB_MULTIPLE_TRANSACTION_NOT_SUPPORT);
    }
    m_connection->Exec(sql);
    m_inTransaction = inTransaction;
}

}  // namespace oxel
