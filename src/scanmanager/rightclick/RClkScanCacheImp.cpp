#include "scanmanager/rightclick/RClkScanCacheImp.h"

#include <io.h>
#include <windows.h>

#include <optional>
#include <tuple>
#include <utility>

#include "platform/Log.h"
#include "scanmanager/settings/ScanManagerSystemCfg.h"
#include "utility/kitCommon/Text.h"
#include "utility/kitCommon/db/SqliteDb.h"

namespace oxel {
namespace {

constexpr const WCHAR* SQL_CREATE_TABLE = TEXT(
    "create table if not exists tb_rclk_scan_cache(filepath VARCHAR(259) COLLATE NOCASE UNIQUE, file_size BIGINT, "
    "last_scan_time BIGINT)");

/// In the order of `Query`.
constexpr std::array SQL_QUERIES{
    TEXT("insert or ignore into tb_rclk_scan_cache(filepath, file_size, last_scan_time) values (?, ?, ?)"),
    TEXT("delete from tb_rclk_scan_cache where filepath=?"),
    TEXT("delete from tb_rclk_scan_cache"),
    TEXT("select * from tb_rclk_scan_cache where filepath is not null limit ?"),
    TEXT("select 1 from tb_rclk_scan_cache where filepath=? limit 1"),
    TEXT("select * from tb_rclk_scan_cache where filepath =?"),
    TEXT("begin transaction"),
    TEXT("end transaction"),
};

constexpr WStringView COLUMN_PATH = TEXT("filepath");
constexpr WStringView COLUMN_SIZE = TEXT("file_size");
constexpr WStringView COLUMN_TIME = TEXT("last_scan_time");

/// SQLite folds only ASCII letters, so the others are folded here.
WString KeyOf(WStringView path) {
    return ToLower(WString(path));
}

std::size_t HashOf(WStringView path) {
    return std::hash<WString>()(KeyOf(path));
}

/// SQLite joins a lone surrogate to the next unit, so such a path could be mistaken for another file's.
bool HasLoneSurrogate(WStringView path) {
    const auto isHigh = [](WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    bool expectsLow = false;
    for (const WCHAR unit : path) {
        if (isLow(unit) != expectsLow) {
            return true;
        }
        expectsLow = isHigh(unit);
    }
    return expectsLow;
}

/// The action's status, or `failure` when it throws a database exception.
template <typename Action>
Status Guarded(std::string_view operation, Status failure, Action action) {
    try {
        return action();
    } catch (const DbException& error) {
        LOG_ERROR << "[RCLKSCAN] " << operation << ": " << error.GetCode() << ", " << error.GetMessage();
        return failure;
    }
}

}  // namespace

bool IsRClkRecordExpired(std::uint64_t lastScanTime, std::uint64_t now) {
    return now - lastScanTime >= g_cSCMGSystemConfig.rclkScanCacheTimeToLiveSeconds;
}

RClkScanCacheImp::RClkScanCacheImp(const WCHAR* folder) : m_wstrDbPath(ViewOrEmpty(folder)) {
    if (!m_wstrDbPath.empty() && m_wstrDbPath.back() != TEXT('\\')) {
        m_wstrDbPath += TEXT('\\');
    }
    m_wstrDbPath += TEXT("RClkScan.db");
    LOG_TRACE << "[RCLKSCAN] m_wstrDbPath = " << m_wstrDbPath;
}

Status RClkScanCacheImp::InitDB() {
    if (m_wstrDbPath.find(TEXT('\\')) == WString::npos) {
        // In the current folder the file would be somebody else's, and deleting it is not ours to do.
        LOG_ERROR << "[RCLKSCAN] InitDB: there is no folder for " << m_wstrDbPath;
        return OXEL_ERR_INIT_FAILED;
    }
    const bool fileExists = _waccess(m_wstrDbPath.c_str(), 0) == 0;
    if (!LoadSqliteLibrary()) {
        LOG_ERROR << "[RCLKSCAN] SQLite init failed.";
        return OXEL_ERR_INIT_FAILED;
    }
    m_holdsLibrary = true;
    const bool startsEmpty = !fileExists || DeleteFileW(m_wstrDbPath.c_str());
    if (fileExists) {
        LOG_TRACE << "[RCLKSCAN] Delete the previous database file: " << m_wstrDbPath;
    }
    m_knownEmpty = startsEmpty;
    m_connection = CreateSqliteDbLayer();
    if (!m_connection) {
        return OXEL_ERR_INIT_FAILED;
    }

    const bool sound = OpenAndCheck();
    return Guarded("InitDB", OXEL_ERR_INIT_FAILED, [&] {
        if (!sound) {
            m_connection->Close();
            DeleteFileW(m_wstrDbPath.c_str());
            m_connection->Open(m_wstrDbPath.c_str());
        }
        Status status = CreateDatabase();
        if (Succeeded(status)) {
            status = PrepareStatements();
        }
        // A file that could not be deleted holds records of files that may have changed while nobody watched.
        return Succeeded(status) ? ClearScanCache() : status;
    });
}

bool RClkScanCacheImp::OpenAndCheck() {
    return Succeeded(Guarded("InitDB", OXEL_ERR_FAIL, [&] {
        m_connection->Open(m_wstrDbPath.c_str());
        const std::shared_ptr<DbStatement> check = Prepare(TEXT("pragma quick_check(1)"));
        DbRecordSet& rows = *check->ExecuteQuery();
        if (rows.IsEOF() || rows.GetFieldCount() == 0) {
            return OXEL_SUCCESS;
        }
        const WCHAR* const verdict = rows.GetRecord()->GetText16(0);
        if (verdict != nullptr && !EqualsNoCase(verdict, TEXT("ok"))) {
            LOG_ERROR << "[RCLKSCAN] InitDB: the database is corrupt: " << verdict;
            return OXEL_ERR_FAIL;
        }
        return OXEL_SUCCESS;
    }));
}

Status RClkScanCacheImp::CreateDatabase() {
    return Guarded("CreateDatabase", OXEL_ERR_CREATE_DATABASE, [&] {
        Prepare(SQL_CREATE_TABLE)->Execute();
        return OXEL_SUCCESS;
    });
}

Status RClkScanCacheImp::PrepareStatements() {
    static_assert(SQL_QUERIES.size() == std::tuple_size_v<decltype(m_queries)>);
    return Guarded("PrepareStatements", OXEL_ERR_FAIL, [&] {
        for (std::size_t query = 0; query < SQL_QUERIES.size(); ++query) {
            m_queries[query].statement = Prepare(SQL_QUERIES[query]);
        }
        m_prepared = true;
        return OXEL_SUCCESS;
    });
}

void RClkScanCacheImp::FinalizeStatements() noexcept {
    LOG_TRACE << "==> RClkScanCacheImp::FinalizeStatements,[RCLKSCAN]";
    const Status status = m_prepared ? OXEL_SUCCESS : OXEL_ERR_FAIL;
    m_prepared = false;
    for (Prepared& query : m_queries) {
        query.statement.reset();
    }
    LOG_TRACE << "<== RClkScanCacheImp::FinalizeStatements,[RCLKSCAN] asRet = " << status;
}

void RClkScanCacheImp::UninitDB() noexcept {
    if (m_connection) {
        FinalizeStatements();
        m_connection->Close();
        m_connection.reset();
    }
    if (std::exchange(m_holdsLibrary, false)) {
        UnloadSqliteLibrary();
    }
}

std::shared_ptr<DbStatement> RClkScanCacheImp::Prepare(const WCHAR* sql) const {
    std::shared_ptr<DbStatement> statement = CreateSqliteDbStatement();
    statement->Prepare(m_connection.get(), sql);
    return statement;
}

/// Hands `action` the query's statement, reset and locked. Before the statements are prepared there is nothing to do.
template <typename Action>
Status RClkScanCacheImp::Run(Query query, std::string_view operation, Action action) {
    if (!m_prepared) {
        return OXEL_SUCCESS;
    }
    return Guarded(operation, OXEL_ERR_FAIL, [&] {
        Prepared& prepared = m_queries[static_cast<std::size_t>(query)];
        const std::lock_guard lock(prepared.lock);
        prepared.statement->Reset();
        action(*prepared.statement);
        return OXEL_SUCCESS;
    });
}

Status RClkScanCacheImp::BeginTransaction() {
    return ChangeTransaction(Query::Begin, "BeginTransaction");
}

Status RClkScanCacheImp::EndTransaction() {
    return ChangeTransaction(Query::End, "EndTransaction");
}

Status RClkScanCacheImp::ChangeTransaction(Query query, std::string_view operation) {
    LOG_TRACE << "==> RClkScanCacheImp::" << operation << ",[RCLKSCAN]";
    const Status status = Run(query, operation, [](DbStatement& statement) { statement.Execute(); });
    LOG_TRACE << "<== RClkScanCacheImp::" << operation << ",[RCLKSCAN] asRet = " << status;
    return status;
}

void RClkScanCacheImp::BeginScan() {
    std::ignore = BeginTransaction();
    const std::lock_guard lock(m_scansLock);
    ++m_scans.count;
}

void RClkScanCacheImp::EndScan() {
    std::ignore = EndTransaction();
    const std::lock_guard lock(m_scansLock);
    if (--m_scans.count == 0) {
        m_scans = {};
    }
}

Status RClkScanCacheImp::AddToScanCache(const RClkScanCacheRecord& record) {
    if (record.ullLastScanTime == 0) {
        LOG_ERROR << "[RCLKSCAN] ullLastScanTime is zero!!!";
        return OXEL_INVALID_PARAM;
    }
    LOG_TRACE << "==> RClkScanCacheImp::AddToScanCache,[RCLKSCAN] ullFileSize: " << record.ullFileSize
              << ", ullLastScanTime: " << record.ullLastScanTime << ", wstrFilePath: " << record.wstrFilePath;
    const std::lock_guard lock(m_scansLock);
    if (HasLoneSurrogate(record.wstrFilePath) || m_scans.cleared ||
        m_scans.changed.contains(HashOf(record.wstrFilePath))) {
        return OXEL_SUCCESS;
    }
    return Run(Query::Insert, "AddToScanCache", [&](DbStatement& insert) {
        insert.Bind(1, WStringView(KeyOf(record.wstrFilePath)));
        insert.Bind(2, record.ullFileSize);
        insert.Bind(3, record.ullLastScanTime);
        insert.Execute();
        m_knownEmpty = false;
    });
}

Status RClkScanCacheImp::RemoveFromScanCache(WStringView path) {
    LOG_TRACE << "==> RClkScanCacheImp::RemoveFromScanCache,[RCLKSCAN] strFilePath: " << path;
    return Run(Query::DeleteOne, "RemoveFromScanCache", [&](DbStatement& remove) {
        remove.Bind(1, WStringView(KeyOf(path)));
        remove.Execute();
    });
}

Status RClkScanCacheImp::RemoveChangedFile(WStringView path) {
    if (const std::lock_guard lock(m_scansLock); m_scans.count != 0) {
        m_scans.changed.insert(HashOf(path));
    }
    return RemoveFromScanCache(path);
}

Status RClkScanCacheImp::ClearScanCache() {
    if (const std::lock_guard lock(m_scansLock); m_scans.count != 0) {
        m_scans.cleared = true;
    }
    // Set before the delete, so that an insert that comes after it has the last word.
    if (m_knownEmpty.exchange(true)) {
        return OXEL_SUCCESS;
    }
    const Status status = Run(Query::DeleteAll, "ClearScanCache", [](DbStatement& clear) { clear.Execute(); });
    if (Failed(status)) {
        m_knownEmpty = false;
    }
    return status;
}

Status RClkScanCacheImp::IsFileInScanCache(WStringView path, std::uint64_t now, bool& found) {
    found = false;
    if (path.empty()) {
        return OXEL_INVALID_PARAM;
    }
    if (HasLoneSurrogate(path)) {
        return OXEL_ERR_NOT_FOUND;
    }
    std::optional<std::uint64_t> scanTime;
    const Status status = Run(Query::Lookup, "IsFileInScanCache", [&](DbStatement& lookup) {
        lookup.Bind(1, WStringView(KeyOf(path)));
        if (DbRecordSet& rows = *lookup.ExecuteQuery(); !rows.IsEOF()) {
            scanTime = rows.GetRecord()->GetUInt64(COLUMN_TIME);
        }
    });
    if (!scanTime) {
        return Failed(status) ? status : OXEL_ERR_NOT_FOUND;
    }
    found = !IsRClkRecordExpired(*scanTime, now);
    if (!found) {
        LOG_TRACE << "[RCLKSCAN] IsFileInScanCache: Remove this expired record: wstrFilePath = " << path
                  << ", LastScanTime = " << *scanTime << ", tNow = " << now;
        std::ignore = RemoveFromScanCache(path);
    }
    return OXEL_SUCCESS;
}

Status RClkScanCacheImp::EnumerateScanCache(const RecordVisitor& visit) {
    if (!m_connection) {
        return OXEL_SUCCESS;
    }
    return Guarded("EnumerateScanCache", OXEL_ERR_FAIL, [&] {
        const std::shared_ptr<DbStatement> all = Prepare(TEXT("select * from tb_rclk_scan_cache"));
        bool stop = false;
        for (DbRecordSet& rows = *all->ExecuteQuery(); !rows.IsEOF() && !stop; rows.MoveNext()) {
            const DbRecord& row = *rows.GetRecord();
            if (const WStringView path = ViewOrEmpty(row.GetText16(COLUMN_PATH)); !path.empty()) {
                visit({WString(path), row.GetUInt64(COLUMN_SIZE), row.GetUInt64(COLUMN_TIME)}, stop);
            }
        }
        return OXEL_SUCCESS;
    });
}

}  // namespace oxel
