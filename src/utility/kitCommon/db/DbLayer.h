// A database connection, whatever the engine. Every failure is a thrown DbException.
#pragma once

#include "utility/kitCommon/db/DbException.h"

namespace oxel {

/// Statements of one connection may run on different threads at once; opening and closing must not overlap them.
class DbLayer {
public:
    DbLayer() = default;
    DbLayer(const DbLayer&) = delete;
    DbLayer& operator=(const DbLayer&) = delete;
    virtual ~DbLayer() = default;

    virtual DbKind GetType() const noexcept = 0;

    /// Opens the file, creating it when missing. An open connection is closed first.
    virtual void Open(const WCHAR* path) = 0;
    /// Also finalizes the connection's statements, which from then on count as not prepared.
    virtual void Close() noexcept = 0;
    virtual bool IsOpen() const noexcept = 0;

    /// Transactions do not nest.
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

}  // namespace oxel
