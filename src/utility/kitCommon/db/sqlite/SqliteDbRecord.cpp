/*
 * Reads column values from the row on which the record set's statement stands. It stores no values
 * itself: a getter asks the set for the statement's handle, turns a column name into an index
 * where needed, and calls the matching SQLite column routine. A closed set or a finalized
 * statement therefore shows up as an exception at the read.
 */
#include "utility/kitCommon/db/sqlite/SqliteDbRecord.h"

#include <new>

#include "utility/kitCommon/db/sqlite/SqliteDbException.h"
#include "utility/kitCommon/db/sqlite/SqliteDbRecordSet.h"

namespace oxel {

// Result is deduced from the routine, so one body serves pointers, integers and doubles. An
// unknown name throws in GetFieldIndex; an index goes to SQLite as given.
template <class Result>
Result SqliteDbRecord::Read(Result (*routine)(sqlite3_stmt*, int), DbColumn column) const {
    const auto* name = std::get_if<WStringView>(&column);
    return routine(RecordSet().Handle(), name != nullptr ? GetFieldIndex(*name) : std::get<int>(column));
}

const SqliteDbRecordSet& SqliteDbRecord::RecordSet() const {
    if (m_recordSet == nullptr) {
        throw SqliteDbException(OXEL_ERR_DB_STATEMENT_NOT_INITIALIZED);
    }
    return *m_recordSet;
}

void SqliteDbRecord::SetRecordSet(DbRecordSet* recordSet) noexcept {
    // A set of another engine casts to null, and reads then throw in RecordSet.
    m_recordSet = dynamic_cast<SqliteDbRecordSet*>(recordSet);
}

const WCHAR* SqliteDbRecord::GetFieldName(int index) const {
    return RecordSet().GetFieldName(index);
}

int SqliteDbRecord::GetFieldIndex(WStringView name) const {
    return RecordSet().GetFieldIndex(name);
}

int SqliteDbRecord::GetFieldCount() const {
    return RecordSet().GetFieldCount();
}

DbFieldType SqliteDbRecord::GetFieldType(DbColumn column) const {
    const int type = Read(sqlite3_column_type, column);
    // DbFieldType uses SQLite's own numbers, from SQLITE_INTEGER (1) to SQLITE_NULL (5), so a cast
    // is enough: SQLITE_BLOB (4) becomes Blob.
    return type >= SQLITE_INTEGER && type <= SQLITE_NULL ? static_cast<DbFieldType>(type) : DbFieldType::Unknown;
}

const char* SqliteDbRecord::GetText(DbColumn column) const {
    return reinterpret_cast<const char*>(Read(sqlite3_column_text, column));
}

const WCHAR* SqliteDbRecord::GetText16(DbColumn column) const {
    return static_cast<const WCHAR*>(Read(sqlite3_column_text16, column));
}

std::span<const uint8_t> SqliteDbRecord::GetBlob(DbColumn column) const {
    // The length comes first: asking for it converts a text column, which would move the data.
    const auto bytes = static_cast<size_t>(Read(sqlite3_column_bytes, column));
    // A null column and a zero-length blob both end here. Past this point a null pointer means
    // that SQLite could not deliver the value.
    if (bytes == 0) {
        return {};
    }
    const auto* data = static_cast<const uint8_t*>(Read(sqlite3_column_blob, column));
    if (data == nullptr) {
        throw SqliteDbException(OXEL_ERR_DB_INVALID_POINTER_RETURNED);
    }
    return {data, bytes};
}

// The try spans the whole body so that a failed allocation also leaves as a DbException; those
// thrown by the inner GetBlob pass through unchanged.
void SqliteDbRecord::GetBlob(DbColumn column, std::vector<uint8_t>& blob) const try {
    if (const std::span<const uint8_t> stored = GetBlob(column); !stored.empty()) {
        blob.assign(stored.begin(), stored.end());
    }
} catch (const std::bad_alloc&) {
    throw SqliteDbException(OXEL_ERR_DB_MEMORY_NOT_ENOUGH);
}

// SQLite converts on the way: null gives 0, and the text "12abc" gives 12.
int64_t SqliteDbRecord::GetInt64(DbColumn column) const {
    return Read(sqlite3_column_int64, column);
}

double SqliteDbRecord::GetDouble(DbColumn column) const {
    return Read(sqlite3_column_double, column);
}

}  // namespace oxel
