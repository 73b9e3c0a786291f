#include <thread>

#include "support/Fixture.h"
#include "support/TestFiles.h"
#include "utility/kitCommon/db/SqliteDb.h"

namespace oxel::test {
namespace {

using testing::ElementsAre;

/// The code and the message of the exception that the operation throws; zero when it throws none.
std::pair<uint32_t, std::string> Failure(const auto& operation) {
    try {
        operation();
        return {};
    } catch (const DbException& error) {
        const WStringView message = error.GetMessage();
        return {ToUnderlying(error.GetCode()), {message.begin(), message.end()}};
    }
}

#define EXPECT_DB_ERROR(statement, code) EXPECT_EQ(Failure([&] { statement; }).first, code)

class DatabaseTest : public Fixture {
protected:
    DatabaseTest() {
        EXPECT_TRUE(LoadSqliteLibrary());
        m_db = CreateSqliteDbLayer();
        Open();
        Run(TEXT("create table t(n unique)"));
    }

    ~DatabaseTest() override { UnloadSqliteLibrary(); }

    void Open() { m_db->Open(m_path.c_str()); }

    std::shared_ptr<DbStatement> Prepared(const WCHAR* sql) {
        auto statement = CreateSqliteDbStatement();
        statement->Prepare(m_db.get(), sql);
        return statement;
    }

    void Run(const WCHAR* sql) { Prepared(sql)->Execute(); }

    std::vector<std::string> Column(const WCHAR* sql) {
        std::vector<std::string> values;
        const auto query = Prepared(sql);
        for (DbRecordSet* rows = query->ExecuteQuery(); !rows->IsEOF(); rows->MoveNext()) {
            rows->GetRecord()->GetText(0, values.emplace_back());
        }
        return values;
    }

    const WString m_path = Root() + TEXT("t\u00E9st.db");
    std::shared_ptr<DbLayer> m_db;
};

TEST_F(DatabaseTest, LibraryHasOneOwnerAtATime) {
    EXPECT_FALSE(LoadSqliteLibrary());
    UnloadSqliteLibrary();
    EXPECT_EQ(CreateSqliteDbLayer(), nullptr);
    EXPECT_EQ(CreateSqliteDbStatement(), nullptr);
    EXPECT_TRUE(LoadSqliteLibrary());
}

TEST_F(DatabaseTest, OpensAsAPrivateCacheThatKeepsWhatWasCommitted) {
    m_db->BeginTransaction();
    Run(TEXT("insert into t values (1)"));
    m_db->Commit();
    m_db->BeginTransaction();
    Open();
    m_db->BeginTransaction();

    EXPECT_THAT(Column(TEXT("select n from t")), ElementsAre("1"));
    EXPECT_THAT(Column(TEXT("pragma page_size")), ElementsAre("4096"));
    EXPECT_THAT(Column(TEXT("pragma cache_size")), ElementsAre("256"));
    EXPECT_THAT(Column(TEXT("pragma journal_mode")), ElementsAre("off"));
    EXPECT_THAT(Column(TEXT("pragma locking_mode")), ElementsAre("exclusive"));
    EXPECT_THAT(Column(TEXT("pragma synchronous")), ElementsAre("0"));
}

TEST_F(DatabaseTest, FileThatCannotBeOpenedOrIsNoDatabaseThrows) {
    const WString missing = Root() + TEXT("missing\\test.db");
    EXPECT_THAT(Failure([&] { m_db->Open(missing.c_str()); }), testing::Pair(0xE014000E, ""));
    EXPECT_FALSE(m_db->IsOpen());

    MakeFile(m_path, std::string(4096, 'x'));
    EXPECT_THAT(Failure([&] { Open(); }), testing::Pair(0xE014001A, "file is not a database"));
    EXPECT_TRUE(m_db->IsOpen());
}

TEST_F(DatabaseTest, TransactionsDoNotNestAndNeedAConnection) {
    EXPECT_THAT(Failure([&] { m_db->Commit(); }),
                testing::Pair(0xE0130002, "OXEL_ERR_DB_MULTIPLE_TRANSACTION_NOT_SUPPORT"));
    m_db->BeginTransaction();
    EXPECT_DB_ERROR(m_db->BeginTransaction(), 0xE0130002);
    m_db->Rollback();
    EXPECT_DB_ERROR(m_db->Rollback(), 0xE0130002);

    m_db->Close();
    EXPECT_DB_ERROR(m_db->BeginTransaction(), 0xE0130004);
    EXPECT_DB_ERROR(Prepared(TEXT("select 1")), 0xE0130004);
    EXPECT_DB_ERROR(CreateSqliteDbStatement()->Prepare(nullptr, TEXT("select 1")), 0xE0130004);
}

TEST_F(DatabaseTest, BoundValuesComeBackInTheirTypes) {
    const auto query = Prepared(TEXT("select ?, ?, ?, ?, ?, ?, ? as wide, ?, ?, ?, ?, ?"));
    query->Bind(1, UINT64_MAX);
    query->Bind(2, UINT32_MAX);
    query->Bind(3, uint16_t{0xFFFF});
    query->Bind(4, int8_t{-1});
    query->Bind(5, true);
    query->Bind(6, 1.5F);
    query->Bind(7, WString(TEXT("it's \u00FC")));
    query->Bind(8, std::string("narrow"));
    query->Bind(9, std::vector<uint8_t>{1, 0, 2});
    query->Bind(10, WString());
    query->Bind(11, std::string());
    query->Bind(12, std::vector<uint8_t>());
    EXPECT_DB_ERROR(query->BindNull(13), 0xE0140019);

    const DbRecord& row = *query->ExecuteQuery()->GetRecord();
    EXPECT_EQ(row.GetUInt64(0), UINT64_MAX);
    EXPECT_EQ(row.GetUInt32(1), UINT32_MAX);
    EXPECT_EQ(row.GetInt64(2), 0xFFFF);
    EXPECT_EQ(row.GetInt64(3), -1);
    EXPECT_TRUE(row.GetBool(4));
    EXPECT_EQ(row.GetDouble(5), 1.5);
    EXPECT_EQ(WStringView(row.GetText16(TEXT("wide"))), TEXT("it's \u00FC"));
    EXPECT_DB_ERROR(row.GetText16(TEXT("WIDE")), 0xE0130007);
    EXPECT_STREQ(row.GetText(7), "narrow");
    EXPECT_EQ(row.GetFieldType(8), DbFieldType::Blob);
    EXPECT_TRUE(row.IsNull(9) && row.IsNull(10) && row.IsNull(11));

    std::vector<uint8_t> blob;
    row.GetBlob(8, blob);
    row.GetBlob(11, blob);
    EXPECT_THAT(blob, ElementsAre(1, 0, 2));
}

TEST_F(DatabaseTest, RecordSetMovesOnlyForwardAndCanStartOver) {
    const auto query = Prepared(TEXT("select n from t order by n"));
    DbRecordSet& rows = *query->ExecuteQuery();
    EXPECT_TRUE(rows.IsEOF());
    EXPECT_DB_ERROR(rows.MoveNext(), 0xE013000A);

    const auto insert = Prepared(TEXT("insert into t values (10), (20), (30)"));
    EXPECT_EQ(insert->Execute(), DbStep::Done);
    EXPECT_EQ(insert->Changes(), 3);
    EXPECT_EQ(insert->LastInsertRowId(), 3);

    rows.Requery();
    EXPECT_TRUE(rows.IsBOF() && !rows.IsEOF());
    rows.Move(2);
    EXPECT_FALSE(rows.IsBOF());
    EXPECT_EQ(rows.GetRecord()->GetInt32(TEXT("n")), 30);
    EXPECT_DB_ERROR(rows.MovePrevious(), 0xE0130006);
    EXPECT_EQ(rows.MoveNext(), DbStep::Done);
    EXPECT_TRUE(rows.IsEOF());
}

TEST_F(DatabaseTest, FailedRunDoesNotCostTheNextOne) {
    const auto insert = Prepared(TEXT("insert into t values (?)"));
    const auto add = [&](int number) {
        insert->Reset();
        insert->Bind(1, number);
        insert->Execute();
    };
    add(1);
    EXPECT_THAT(Failure([&] { add(1); }), testing::Pair(0xE0140013, "UNIQUE constraint failed: t.n"));
    add(2);

    EXPECT_THAT(Column(TEXT("select n from t")), ElementsAre("1", "2"));
}

TEST_F(DatabaseTest, RowThatCannotBeReadDoesNotPassForTheEnd) {
    Run(TEXT("insert into t values (1), (-9223372036854775808)"));
    const auto query = Prepared(TEXT("select abs(n) from t order by rowid"));
    DbRecordSet& rows = *query->ExecuteQuery();

    EXPECT_THAT(Failure([&] { rows.MoveNext(); }), testing::Pair(0xE0140001, "integer overflow"));
    EXPECT_TRUE(rows.IsEOF());

    rows.Requery();
    EXPECT_EQ(rows.GetRecord()->GetInt32(0), 1);
}

TEST_F(DatabaseTest, ClosingLeavesItsStatementsNotPrepared) {
    const auto query = Prepared(TEXT("select 7"));
    const auto outlivesTheLayer = Prepared(TEXT("select 8"));
    DbRecordSet& rows = *query->ExecuteQuery();
    Open();

    EXPECT_DB_ERROR(query->Execute(), 0xE0130005);
    EXPECT_DB_ERROR(query->Reset(), 0xE0130005);
    EXPECT_DB_ERROR(query->Bind(1, 1), 0xE0130005);
    EXPECT_DB_ERROR(rows.MoveNext(), 0xE0130005);
    EXPECT_DB_ERROR(rows.GetRecord()->GetInt32(0), 0xE0130005);
    query->Finalize();

    query->Prepare(m_db.get(), TEXT("select 9"));
    EXPECT_EQ(query->ExecuteQuery()->GetRecord()->GetInt32(0), 9);
    m_db.reset();
    EXPECT_DB_ERROR(query->Changes(), 0xE0130005);
}

TEST_F(DatabaseTest, EachThreadGetsTheMessageOfItsOwnFailure) {
    const auto failRepeatedly = [&](const WCHAR* sql, const char* message) {
        for (int round = 0; round < 500; ++round) {
            ASSERT_EQ(Failure([&] { Prepared(sql); }).second, message);
        }
    };
    const std::jthread other(failRepeatedly, TEXT("select * from a"), "no such table: a");
    failRepeatedly(TEXT("select * from b"), "no such table: b");
}

}  // namespace
}  // namespace oxel::test
