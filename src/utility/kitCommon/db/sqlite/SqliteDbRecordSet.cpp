/*
 * Walks the rows of a statement that has already made its first step. Open maps the column names
 * and takes over the position that the statement reached; MoveNext then steps that same statement,
 * so both share one cursor. Requery resets it and steps once, which brings the set back to the
 * first row.
 */
#include "utility/kitCommon/db/sqlite/SqliteDbRecordSet.h"

#include "utility/kitCommon/db/sqlite/SqliteDbStatement.h"

namespace oxel {

sqlite3_stmt* SqliteDbRecordSet::Handle() const {
    if (!IsOpen()) {
        throw SqliteDbException(OXEL_ERR_DB_STATEMENT_NOT_INITIALIZED);
    }
    return m_statement->Handle();
}

// Called for its exception alone: Handle checks both the set and the statement.
void SqliteDbRecordSet::RequireOpen() const {
    Handle();
}

void SqliteDbRecordSet::StandOnFirstRow() noexcept {
    m_beforeFirstMove = true;
    // With an empty result the first step has already returned Done, so the set starts at its end.
    m_atEnd = m_statement->IsAtEnd();
}

DbStatement* SqliteDbRecordSet::Open(DbStatement* statement) {
    // A statement of another engine casts to null, and GetFieldCount then throws.
    m_statement = dynamic_cast<SqliteDbStatement*>(statement);
    const int fieldCount = GetFieldCount();
    m_fields.clear();
    for (int index = 0; index < fieldCount; ++index) {
        if (const WCHAR* name = GetFieldName(index)) {
            // Assignment lets the last duplicate win: for columns a, b, a the name a maps to 2.
            m_fields[name] = index;
        }
    }
    StandOnFirstRow();
    return m_statement;
}

const WCHAR* SqliteDbRecordSet::GetFieldName(int index) const {
    return static_cast<const WCHAR*>(sqlite3_column_name16(Handle(), index));
}

int SqliteDbRecordSet::GetFieldIndex(WStringView name) const {
    RequireOpen();
    const auto field = m_fields.find(name);
    if (field == m_fields.end()) {
        throw SqliteDbException(OXEL_ERR_DB_FIELD_NAME_NOT_EXIST);
    }
    return field->second;
}

int SqliteDbRecordSet::GetFieldCount() const {
    return sqlite3_column_count(Handle());
}

DbStatement* SqliteDbRecordSet::Requery() {
    RequireOpen();
    // Without the reset the step would go on to the next row.
    m_statement->Reset();
    m_statement->Execute();
    StandOnFirstRow();
    return m_statement;
}

void SqliteDbRecordSet::MovePrevious() {
    throw SqliteDbException(OXEL_ERR_DB_FUNCTION_NOT_SUPPORT);
}

void SqliteDbRecordSet::MoveLast() {
    throw SqliteDbException(OXEL_ERR_DB_FUNCTION_NOT_SUPPORT);
}

DbStep SqliteDbRecordSet::MoveNext() {
    RequireOpen();
    // SQLite would restart a finished statement if it were stepped again, and the rows would
    // repeat.
    if (m_atEnd) {
        throw SqliteDbException(OXEL_ERR_DB_END_OF_RECORDSET);
    }
    m_atEnd = true;  // Stays set when the step throws.
    const DbStep step = m_statement->Execute();
    if (step == DbStep::Row) {
        m_beforeFirstMove = false;
        m_atEnd = false;
    }
    return step;
}

}  // namespace oxel
