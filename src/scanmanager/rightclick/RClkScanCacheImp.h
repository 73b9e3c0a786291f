// The database of the files that a right-click scan found clean. It lasts for one run of the scan manager.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/WString.h"
#include "platform/abi/Status.h"

namespace oxel {

class DbLayer;
class DbStatement;

struct RClkScanCacheRecord {
    WString wstrFilePath;
    std::uint64_t ullFileSize = 0;
    std::uint64_t ullLastScanTime = 0;  ///< Seconds since 1970.
};

/// Whether a record has outlived the configured time. One from the future has, as the clock must have been set back.
[[nodiscard]] bool IsRClkRecordExpired(std::uint64_t lastScanTime, std::uint64_t now);

/// Any thread may use it once `InitDB` has returned, and no database exception leaves it. Until `InitDB` has succeeded
/// it stores and finds nothing. Letter case does not matter in a path.
class RClkScanCacheImp {
public:
    /// Sets `stop` to end the enumeration. It may remove the record that it is given.
    using RecordVisitor = std::function<void(const RClkScanCacheRecord& record, bool& stop)>;

    /// Without a folder `InitDB` fails: the cache is then off.
    explicit RClkScanCacheImp(const WCHAR* folder);
    RClkScanCacheImp(const RClkScanCacheImp&) = delete;
    RClkScanCacheImp& operator=(const RClkScanCacheImp&) = delete;
    ~RClkScanCacheImp() { UninitDB(); }

    /// Starts a new database in place of an earlier run's. Only one cache at a time can hold the database library.
    Status InitDB();
    void UninitDB() noexcept;

    /// There is one transaction for all threads: whatever any of them writes meanwhile is part of it.
    Status BeginTransaction();
    Status EndTransaction();

    /// Around each scan that adds records; they also begin and end a transaction. A verdict may be older than a change
    /// that is reported before it arrives, so what changes or is cleared meanwhile stays out until no scan runs.
    void BeginScan();
    void EndScan();

    /// A path that has a record keeps the old one.
    Status AddToScanCache(const RClkScanCacheRecord& record);
    Status RemoveFromScanCache(WStringView path);
    Status RemoveChangedFile(WStringView path);
    Status ClearScanCache();

    /// Success says that the path had a record, `found` that it is still fresh. An expired one is removed.
    Status IsFileInScanCache(WStringView path, std::uint64_t now, bool& found);

    Status EnumerateScanCache(const RecordVisitor& visit);

private:
    enum class Query { Insert, DeleteOne, DeleteAll, SelectSome, Exists, Lookup, Begin, End, Count };

    /// A statement serves one thread at a time; different statements run side by side.
    struct Prepared {
        std::mutex lock;
        std::shared_ptr<DbStatement> statement;
    };

    /// What has happened since the first of the running scans began.
    struct RunningScans {
        std::size_t count = 0;
        bool cleared = false;
        std::unordered_set<std::size_t> changed;  ///< Hashes of paths: a collision costs one more scan.
    };

    bool OpenAndCheck();
    Status CreateDatabase();
    Status PrepareStatements();
    void FinalizeStatements() noexcept;

    std::shared_ptr<DbStatement> Prepare(const WCHAR* sql) const;
    template <typename Action>
    Status Run(Query query, std::string_view operation, Action action);
    Status ChangeTransaction(Query query, std::string_view operation);

    WString m_wstrDbPath;
    bool m_holdsLibrary = false;
    std::shared_ptr<DbLayer> m_connection;
    bool m_prepared = false;
    std::atomic<bool> m_knownEmpty = false;
    std::array<Prepared, static_cast<std::size_t>(Query::Count)> m_queries;

    std::mutex m_scansLock;  ///< Held across an insert, and taken before its statement's lock.
    RunningScans m_scans;
};

}  // namespace oxel
