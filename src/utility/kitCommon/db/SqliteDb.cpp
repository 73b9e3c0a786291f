/*
 * Guards the SQLite classes with one atomic flag: the factories hand out objects while it is set
 * and an empty pointer otherwise.
 */
#include "utility/kitCommon/db/SqliteDb.h"

#include <sqlite3.h>

#include <atomic>

#include "utility/kitCommon/db/sqlite/SqliteDbLayer.h"
#include "utility/kitCommon/db/sqlite/SqliteDbStatement.h"

namespace oxel {
namespace {

std::atomic<bool> g_sqliteLoaded = false;

}  // namespace

bool LoadSqliteLibrary() noexcept {
    // Initializing comes first, so a failure leaves the flag unset. When two callers race,
    // exchange answers false to just one, who becomes the owner.
    return sqlite3_initialize() == SQLITE_OK && !g_sqliteLoaded.exchange(true);
}

void UnloadSqliteLibrary() noexcept {
    // No sqlite3_shutdown: the host may be using the same library.
    g_sqliteLoaded = false;
}

std::shared_ptr<DbLayer> CreateSqliteDbLayer() {
    return g_sqliteLoaded ? std::make_shared<SqliteDbLayer>() : nullptr;
}

std::shared_ptr<DbStatement> CreateSqliteDbStatement() {
    return g_sqliteLoaded ? std::make_shared<SqliteDbStatement>() : nullptr;
}

}  // namespace oxel
