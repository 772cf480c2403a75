/*
 * Tests the database layer on in-memory connections. It covers text binding with its length,
 * saturated unsigned binding, column read errors that name their column, single-statement prepare,
 * and the Transaction guard that rolls back unless committed. It also covers batches that stop at
 * the first failure and a lock that stays poisoned after an exception. DatabaseFrame opens one
 * connection lazily and creates table t (a TEXT, b INTEGER) before each test.
 */
#include "persistence/database.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane::persistence {
namespace {

Connection open_memory() {
  sqlite3* handle = nullptr;
  // Each call opens a separate, empty in-memory database.
  sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  return Connection(handle);
}

class DatabaseFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(execute(database_connection(), R"(CREATE TABLE t (a TEXT, b INTEGER))"));
  }
  sqlite3* database_connection() {
    // The connection opens on first use, and later calls return the same handle, so table t lasts
    // for the whole test.
    if (!connection_) connection_ = open_memory();
    return connection_.get();
  }
  std::int64_t count_rows() {
    auto statement = Statement::prepare(database_connection(), R"(SELECT count(*) FROM t)");
    EXPECT_TRUE(statement);
    EXPECT_TRUE(*statement->step());
    return *statement->read_int64(0);
  }
  Connection connection_;
};

TEST_F(DatabaseFrame, TextsAreBoundWithTheirLengthSoNulAndEmptySurvive) {
  // A 3-byte string with a NUL in the middle. Binding by length keeps the "b" after it.
  const std::string with_nul("a\0b", 3);
  for (const std::string& text : {with_nul, std::string()}) {
    auto insert = Statement::prepare(database_connection(), R"(INSERT INTO t (a) VALUES (?1))");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->bind_text(1, text));
    ASSERT_TRUE(insert->run());
  }
  auto select = Statement::prepare(database_connection(), R"(SELECT a FROM t ORDER BY rowid)");
  ASSERT_TRUE(select);
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->read_text(0), with_nul);
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->read_text(0), "");  // empty text, not NULL
  EXPECT_FALSE(*select->step());
}

TEST_F(DatabaseFrame, UnsignedValuesSaturate) {
  auto insert = Statement::prepare(database_connection(), R"(INSERT INTO t (b) VALUES (?1))");
  // UINT64_MAX cannot fit in a signed column, so it is stored as INT64_MAX.
  ASSERT_TRUE(insert->bind_saturated(1, UINT64_MAX));
  ASSERT_TRUE(insert->run());
  auto select = Statement::prepare(database_connection(), R"(SELECT b FROM t)");
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->read_int64(0), INT64_MAX);
}

TEST_F(DatabaseFrame, ColumnReadFailuresNameTheColumn) {
  // Row 1 has NULL in a, and in b the text 'x', which the INTEGER column cannot convert and so
  // keeps as text. Row 2 has the single byte 0xff cast to text, which is not valid UTF-8.
  ASSERT_TRUE(execute(database_connection(), R"(INSERT INTO t (a, b) VALUES (NULL, 'x'))"));
  ASSERT_TRUE(execute(database_connection(), R"(INSERT INTO t (a, b) VALUES (CAST(x'ff' AS TEXT), 1))"));
  auto select = Statement::prepare(database_connection(), R"(SELECT a, b FROM t ORDER BY rowid)");
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(select->read_text(0).error(), "column `a` does not hold text");
  // The optional reader turns NULL into an empty value instead of an error.
  EXPECT_FALSE(*select->read_optional_text(0));
  EXPECT_EQ(select->read_int64(1).error(), "column `b` does not hold an integer");
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(select->read_text(0).error(), "column `a` does not hold valid UTF-8");
}

TEST_F(DatabaseFrame, PrepareRefusesMoreThanOneStatementAndReportsTheEngine) {
  EXPECT_EQ(Statement::prepare(database_connection(), "SELECT 1; SELECT 2").error(),
            "statement text holds more than one statement");
  // A single statement followed by ";\n" still counts as one statement.
  EXPECT_TRUE(Statement::prepare(database_connection(), "SELECT 1;\n"));
  EXPECT_EQ(Statement::prepare(database_connection(), "SELECT * FROM missing").error(), "no such table: missing");
}

TEST_F(DatabaseFrame, UncommittedTransactionRollsBack) {
  {
    // The guard goes out of scope without commit, so its insert is undone and autocommit is back
    // on.
    auto transaction = Transaction::begin(database_connection());
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(execute(database_connection(), R"(INSERT INTO t (a) VALUES ('x'))"));
  }
  EXPECT_EQ(count_rows(), 0);
  EXPECT_TRUE(sqlite3_get_autocommit(database_connection()));
}

TEST_F(DatabaseFrame, CommittedTransactionStays) {
  auto transaction = Transaction::begin(database_connection());
  ASSERT_TRUE(execute(database_connection(), R"(INSERT INTO t (a) VALUES ('x'))"));
  ASSERT_TRUE(transaction->commit());
  EXPECT_EQ(count_rows(), 1);
}

TEST_F(DatabaseFrame, NoRollbackIsIssuedOnceTheEngineEndedTheTransaction) {
  // Count the ROLLBACK statements the guard sends.
  int rollbacks = 0;
  // The trace callback counts every statement whose text is exactly "ROLLBACK".
  sqlite3_trace_v2(
      database_connection(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void*, void* sql) {
        if (std::string_view(static_cast<const char*>(sql)) == "ROLLBACK") ++*static_cast<int*>(context);
        return 0;
      },
      &rollbacks);
  {
    auto transaction = Transaction::begin(database_connection());
    ASSERT_TRUE(execute(database_connection(), "ROLLBACK"));  // the engine ends it
    // The manual ROLLBACK has just been counted, so the count restarts and only the guard's own
    // rollbacks are measured.
    rollbacks = 0;
  }
  EXPECT_EQ(rollbacks, 0);
  {
    // An idle guard that is dropped sends exactly one ROLLBACK.
    auto transaction = Transaction::begin(database_connection());
  }
  EXPECT_EQ(rollbacks, 1);
  // Tracing is removed because the callback holds the address of the local counter.
  sqlite3_trace_v2(database_connection(), 0, nullptr, nullptr);
}

TEST_F(DatabaseFrame, BeginInsideATransactionFailsWithTheEngineMessage) {
  auto outer = Transaction::begin(database_connection());
  ASSERT_TRUE(outer);
  // SQLite does not nest BEGIN, so the second guard fails while the first is open.
  auto inner = Transaction::begin(database_connection());
  ASSERT_FALSE(inner);
  EXPECT_EQ(inner.error(), "cannot start a transaction within a transaction");
}

TEST_F(DatabaseFrame, BatchRunsEveryStatementAndStopsAtTheFirstFailure) {
  // A blank line between statements is accepted.
  EXPECT_TRUE(execute_batch(database_connection(), "CREATE TABLE u (x);\n\nCREATE INDEX iu ON u(x);\n"));
  auto failed = execute_batch(database_connection(), "CREATE TABLE v (x);\nCREATE TABLE u (x);\nCREATE TABLE w (x);\n");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "table u already exists");
  // Table w is never created because the batch stops at the failing CREATE TABLE u.
  auto w = Statement::prepare(database_connection(), "SELECT * FROM w");
  EXPECT_FALSE(w);
}

TEST(DatabaseLock, AnExceptionWhileHoldingTheLockPoisonsItForGood) {
  // Two locks released normally come first, then one left by an exception. The loop shows the
  // poisoning lasts beyond a single attempt.
  Database database(open_memory());
  { ASSERT_TRUE(lock_database(database)); }
  { ASSERT_TRUE(lock_database(database)); }  // a normal release leaves it usable
  try {
    auto lock = lock_database(database);
    ASSERT_TRUE(lock);
    throw std::runtime_error("abandoned");
  } catch (const std::runtime_error&) {
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto lock = lock_database(database);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error(), "database mutex poisoned");
  }
}

}  // namespace
}  // namespace orvane::persistence
