// The current row of an SQLite record set.
#pragma once

#include <sqlite3.h>

#include "utility/kitCommon/db/DbRecord.h"

namespace oxel {

// Declared only, because SqliteDbRecordSet.h includes this header to hold a record by value.
class SqliteDbRecordSet;

// One object serves all rows: it keeps nothing but a pointer to its set, so its answers change
// when the set moves.
class SqliteDbRecord final : public DbRecord {
public:
    using DbRecord::GetText;
    using DbRecord::GetText16;

    void SetRecordSet(DbRecordSet* recordSet) noexcept override;

    const WCHAR* GetFieldName(int index) const override;
    int GetFieldIndex(WStringView name) const override;
    int GetFieldCount() const override;
    DbFieldType GetFieldType(DbColumn column) const override;

    const char* GetText(DbColumn column) const override;
    const WCHAR* GetText16(DbColumn column) const override;
    std::span<const uint8_t> GetBlob(DbColumn column) const override;
    void GetBlob(DbColumn column, std::vector<uint8_t>& blob) const override;
    int64_t GetInt64(DbColumn column) const override;
    double GetDouble(DbColumn column) const override;

private:
    // Throws when no set is attached.
    const SqliteDbRecordSet& RecordSet() const;

    /// Calls one of SQLite's column routines.
    template <class Result>
    Result Read(Result (*routine)(sqlite3_stmt*, int), DbColumn column) const;

    // Not owned. The set that contains this record enters itself here in its constructor.
    const SqliteDbRecordSet* m_recordSet = nullptr;
};

}  // namespace oxel
