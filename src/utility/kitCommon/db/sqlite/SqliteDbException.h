// The failures of the SQLite implementation.
#pragma once

#include "utility/kitCommon/db/DbException.h"

namespace oxel {

class SqliteDbException final : public DbException {
public:
    /// One of the layer's own OXEL_ERR_DB_* codes; its name is the message.
    explicit SqliteDbException(Status code);
    /// The result of a failed SQLite call, with the connection's message when there is one.
    SqliteDbException(int sqliteResult, WString message);
};

}  // namespace oxel
