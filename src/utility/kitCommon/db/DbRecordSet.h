// The rows of a query's result, whatever the engine. Every failure is a thrown DbException.
#pragma once

#include "utility/kitCommon/db/DbRecord.h"

namespace oxel {

class DbStatement;

/// Where one step of a statement has arrived.
enum class DbStep { Row = 100, Done = 101 };

/// A cursor that only moves forward: read GetRecord and call MoveNext until IsEOF.
class DbRecordSet {
public:
    DbRecordSet() = default;
    DbRecordSet(const DbRecordSet&) = delete;
    DbRecordSet& operator=(const DbRecordSet&) = delete;
    virtual ~DbRecordSet() = default;

    /// Starts reading a statement that has just been executed, and returns it.
    virtual DbStatement* Open(DbStatement* statement) = 0;
    virtual void Close() noexcept = 0;
    virtual bool IsOpen() const noexcept = 0;

    /// True until a move reaches a further row.
    virtual bool IsBOF() const noexcept = 0;
    virtual bool IsEOF() const noexcept = 0;
    virtual DbRecord* GetRecord() noexcept = 0;

    virtual const WCHAR* GetFieldName(int index) const = 0;
    /// Letter case counts. Of two columns with one name the last is found.
    virtual int GetFieldIndex(WStringView name) const = 0;
    virtual int GetFieldCount() const = 0;

    /// Runs the statement again from its first row, and returns it.
    virtual DbStatement* Requery() = 0;
    virtual void MovePrevious() = 0;
    virtual void MoveLast() = 0;
    /// Throws at the end. A row that cannot be read ends the set too, but throws, so it never passes for complete.
    virtual DbStep MoveNext() = 0;

    void Move(size_t rows) {
        for (; rows != 0; --rows) {
            MoveNext();
        }
    }
};

}  // namespace oxel
