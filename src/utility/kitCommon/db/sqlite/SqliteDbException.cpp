/*
 * Builds the exceptions of the SQLite layer from two sources: the layer's own codes, whose names
 * are looked up here, and SQLite results, which are folded into a Status and carry the message
 * passed in.
 */
#include "utility/kitCommon/db/sqlite/SqliteDbException.h"

namespace oxel {
namespace {

// Fills the upper 16 bits of a Status made from an SQLite result; the lower 16 hold the result.
constexpr uint32_t SQLITE_STATUS_FAMILY = 0xE0140000;

const WCHAR* NameOf(Status code) {
    switch (code) {
        case OXEL_ERR_DB_MULTIPLE_TRANSACTION_NOT_SUPPORT:
            return TEXT("OXEL_ERR_DB_MULTIPLE_TRANSACTION_NOT_SUPPORT");
        case OXEL_ERR_DB_CONNECTION_NOT_OPENED:
            return TEXT("OXEL_ERR_DB_CONNECTION_NOT_OPENED");
        case OXEL_ERR_DB_STATEMENT_NOT_INITIALIZED:
            return TEXT("OXEL_ERR_DB_STATEMENT_NOT_INITIALIZED");
        case OXEL_ERR_DB_FUNCTION_NOT_SUPPORT:
            return TEXT("OXEL_ERR_DB_FUNCTION_NOT_SUPPORT");
        case OXEL_ERR_DB_FIELD_NAME_NOT_EXIST:
            return TEXT("OXEL_ERR_DB_FIELD_NAME_NOT_EXIST");
        case OXEL_ERR_DB_MEMORY_NOT_ENOUGH:
            return TEXT("OXEL_ERR_DB_MEMORY_NOT_ENOUGH");
        case OXEL_ERR_DB_INVALID_POINTER_RETURNED:
            return TEXT("OXEL_ERR_DB_INVALID_POINTER_RETURNED");
        case OXEL_ERR_DB_END_OF_RECORDSET:
            return TEXT("OXEL_ERR_DB_END_OF_RECORDSET");
        // An unlisted code gets an empty text, not null, because a WString is built from it.
        default:
            return TEXT("");
    }
}

}  // namespace

SqliteDbException::SqliteDbException(Status code) : DbException(DbKind::Sqlite, code, NameOf(code)) {}

// Sixteen bits leave room for extended results: SQLITE_BUSY (5) becomes 0xE0140005 and
// SQLITE_IOERR_READ (266) becomes 0xE014010A.
SqliteDbException::SqliteDbException(int sqliteResult, WString message)
    : DbException(DbKind::Sqlite, static_cast<Status>(SQLITE_STATUS_FAMILY | static_cast<uint16_t>(sqliteResult)),
                  std::move(message)) {}

}  // namespace oxel
