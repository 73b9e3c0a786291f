// The way into the database layer's SQLite implementation.
#pragma once

#include <memory>

#include "utility/kitCommon/db/DbLayer.h"
#include "utility/kitCommon/db/DbStatement.h"

namespace oxel {

/// Takes the library for one owner at a time: true only for the call that took it, until UnloadSqliteLibrary.
/// SQLite is linked into the module, so no file is looked for, and none can be planted.
[[nodiscard]] bool LoadSqliteLibrary() noexcept;

/// For the owner to whom LoadSqliteLibrary answered true, once it has closed its connection.
void UnloadSqliteLibrary() noexcept;

/// A closed connection; empty unless the library is loaded.
std::shared_ptr<DbLayer> CreateSqliteDbLayer();

/// A statement that is not yet prepared; empty unless the library is loaded.
std::shared_ptr<DbStatement> CreateSqliteDbStatement();

}  // namespace oxel
