// The rows of an SQLite statement.
#pragma once

#include <map>

#include "utility/kitCommon/db/DbRecordSet.h"
#include "utility/kitCommon/db/sqlite/SqliteDbRecord.h"

namespace oxel {

// Declared only, because SqliteDbStatement.h includes this header to hold a record set by value.
class SqliteDbStatement;

class SqliteDbRecordSet final : public DbRecordSet {
public:
    // Attached once for life: the set cannot be copied, so the pointer stays right.
    SqliteDbRecordSet() { m_record.SetRecordSet(this); }

    DbStatement* Open(DbStatement* statement) override;
    // Lets go of the statement without resetting or finalizing it.
    void Close() noexcept override { m_statement = nullptr; }
    bool IsOpen() const noexcept override { return m_statement != nullptr; }

    bool IsBOF() const noexcept override { return m_beforeFirstMove; }
    bool IsEOF() const noexcept override { return m_atEnd; }
    DbRecord* GetRecord() noexcept override { return &m_record; }

    const WCHAR* GetFieldName(int index) const override;
    int GetFieldIndex(WStringView name) const override;
    int GetFieldCount() const override;

    DbStatement* Requery() override;
    /// Not supported: SQLite only steps forward.
    void MovePrevious() override;
    void MoveLast() override;
    DbStep MoveNext() override;

    /// Throws unless the set is open on a prepared statement.
    sqlite3_stmt* Handle() const;

private:
    void RequireOpen() const;
    void StandOnFirstRow() noexcept;

    // Not owned. After ExecuteQuery it points to the statement that contains this set.
    SqliteDbStatement* m_statement = nullptr;
    SqliteDbRecord m_record;
    // std::less<> allows a lookup by WStringView without building a WString.
    std::map<WString, int, std::less<>> m_fields;
    bool m_beforeFirstMove = true;
    // Follows the statement's last step, and is also set when a step throws. For an empty result
    // both flags are true.
    bool m_atEnd = false;
};

}  // namespace oxel
