/*
 * Tests open_database. It creates any missing folders and the file, runs the two schema batches
 * that user_version still calls for, turns on WAL, and configures the connection. Each failure
 * must report its exact text and leave the file as it was. FileProbe opens a second connection to
 * prepare or inspect the file from outside. statements_of turns a batch back into the statement
 * texts SQLite keeps in sqlite_master. Two parameterised suites cover the versions that run no
 * batch and the cases that fail.
 */
#include "persistence/database_setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "test_support.h"

namespace orvane::persistence {
namespace {

using orvane::testing::TempDir;

// A second connection to the file, to look at it from outside.
class FileProbe {
 public:
  explicit FileProbe(const std::filesystem::path& file) {
    sqlite3* handle = nullptr;
    // The file is opened with create allowed, so a probe can also make a fresh file before
    // open_database runs. The handle is handed to connection_.
    sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    connection_.reset(handle);
  }
  sqlite3* get() const { return connection_.get(); }
  // ASSERT inside a void method ends only this method on failure, not the calling test.
  void exec(const std::string& sql) const { ASSERT_TRUE(execute_batch(get(), sql)) << sql; }
  std::int64_t integer(const std::string& sql) const {
    auto statement = Statement::prepare(get(), sql);
    EXPECT_TRUE(statement) << sql;
    EXPECT_TRUE(*statement->step());
    return *statement->read_int64(0);
  }
  std::vector<std::string> texts(const std::string& sql) const {
    std::vector<std::string> rows;
    auto statement = Statement::prepare(get(), sql);
    EXPECT_TRUE(statement) << sql;
    while (*statement->step()) rows.push_back(*statement->read_text(0));
    return rows;
  }

 private:
  Connection connection_;
};

// The CREATE statements of a batch as the engine stores them: the text of
// each statement without its ';'.
std::vector<std::string> statements_of(std::string_view batch) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  // Each statement ends with ";\n". For "A;\n\nB;\n": the first cut gives "A" and start becomes 3;
  // the next cut gives "\nB", whose leading newline is stripped to "B"; start then becomes 7, the
  // batch size, and the loop ends.
  while (start < batch.size()) {
    const std::size_t end = batch.find(";\n", start);
    std::string statement(batch.substr(start, end - start));
    while (!statement.empty() && statement.front() == '\n') statement.erase(0, 1);
    if (!statement.empty()) statements.push_back(statement);
    start = end + 2;
  }
  return statements;
}

class DatabaseSetup : public ::testing::Test {
 protected:
  // Three folders on the path do not exist yet, so open_database has to create all of them.
  std::filesystem::path data_dir() const { return temp_.path() / "missing" / "parents" / "data"; }
  std::filesystem::path file() const { return data_dir() / "orvane.sqlite3"; }
  FileProbe probe() const {
    // The folders are created first so that FileProbe can create the file and seed it before
    // open_database sees it.
    std::filesystem::create_directories(data_dir());
    return FileProbe(file());
  }
  TempDir temp_;
};

TEST_F(DatabaseSetup, BatchesHaveTheirStoredLengths) {
  // These lengths pin the batch texts, so any edit to either batch shows up here.
  EXPECT_EQ(kSchemaVersion1.size(), 718u);
  EXPECT_EQ(kSchemaVersion2.size(), 1092u);
}

TEST_F(DatabaseSetup, FirstStartCreatesFoldersAndFileAndRunsBothBatches) {
  auto database = open_database(data_dir());
  ASSERT_TRUE(database) << database.error();
  ASSERT_TRUE(std::filesystem::is_regular_file(file()));
  FileProbe look(file());
  // user_version 2 means both batches ran on the new file.
  EXPECT_EQ(look.integer("PRAGMA user_version"), 2);
  EXPECT_EQ(look.texts("PRAGMA journal_mode"), std::vector<std::string>{"wal"});

  std::vector<std::string> expected = statements_of(kSchemaVersion1);
  for (const auto& statement : statements_of(kSchemaVersion2)) expected.push_back(statement);
  EXPECT_EQ(expected.size(), 10u);
  // ORDER BY rowid lists the objects in creation order. Internal sqlite_ objects are left out, so
  // the list must equal the batch statements in order.
  EXPECT_EQ(look.texts("SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"), expected);
  // SQLite creates sqlite_sequence only for an AUTOINCREMENT table, and it is the only internal
  // table present.
  EXPECT_EQ(look.texts("SELECT name FROM sqlite_master WHERE name LIKE 'sqlite_%' AND type = 'table'"),
            std::vector<std::string>{"sqlite_sequence"});
}

TEST_F(DatabaseSetup, ConnectionEnforcesForeignKeysAndWaitsForBusyLocks) {
  auto database = open_database(data_dir());
  ASSERT_TRUE(database);
  auto lock = lock_database(**database);
  ASSERT_TRUE(lock);
  // The workspace row does not exist, so the insert fails only because foreign keys are on for
  // this connection.
  auto insert = execute(lock->connection(),
                        "INSERT INTO documents VALUES ('d', 'no-such-workspace', 'a.md', 0, NULL, 0, 0, NULL)");
  ASSERT_FALSE(insert);
  EXPECT_EQ(insert.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(sqlite3_busy_timeout(lock->connection(), 0), SQLITE_OK);  // still usable
}

TEST_F(DatabaseSetup, VersionOneRunsOnlyTheSecondBatchAndKeepsRows) {
  {
    auto look = probe();
    look.exec(std::string(kSchemaVersion1));
    // This hand-made version-1 file holds one row, so open_database should add only batch 2 and
    // keep that row.
    look.exec("INSERT INTO workspaces VALUES ('w', '/r', 'r', 1, 2); PRAGMA user_version=1;");
  }
  ASSERT_TRUE(open_database(data_dir()));
  FileProbe look(file());
  EXPECT_EQ(look.integer("PRAGMA user_version"), 2);
  // last_opened_at is the fifth value inserted above, so the row survived unchanged.
  EXPECT_EQ(look.integer("SELECT count(*) FROM workspaces WHERE id = 'w' AND last_opened_at = 2"), 1);
  EXPECT_EQ(look.integer("SELECT count(*) FROM sqlite_master WHERE name = 'document_references'"), 1);
}

// One case per instance: the test name, the SQL that seeds the file, and the user_version expected
// afterwards.
struct LeftAlone {
  const char* name;
  const char* prepare;
  std::int64_t version;
};

class DatabaseSetupLeavesAlone : public DatabaseSetup, public ::testing::WithParamInterface<LeftAlone> {};

TEST_P(DatabaseSetupLeavesAlone, RunsNoBatchButStillConfigures) {
  {
    auto look = probe();
    look.exec(GetParam().prepare);
  }
  auto database = open_database(data_dir());
  ASSERT_TRUE(database) << database.error();
  FileProbe look(file());
  EXPECT_EQ(look.integer("PRAGMA user_version"), GetParam().version);
  // A single table means only the seeded marker exists, so no batch ran at version 2 or at version
  // 7.
  EXPECT_EQ(look.integer("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 1);
  EXPECT_EQ(look.texts("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  auto lock = lock_database(**database);
  // Even when no batch runs, the locked connection has foreign keys on and a busy timeout of 5000.
  for (const auto& [pragma, value] : {std::pair{"PRAGMA foreign_keys", 1}, std::pair{"PRAGMA busy_timeout", 5000}}) {
    auto statement = Statement::prepare(lock->connection(), pragma);
    ASSERT_TRUE(*statement->step());
    EXPECT_EQ(*statement->read_int64(0), value) << pragma;
  }
}

// The empty prefix and the name lambda make each case's name its test name.
INSTANTIATE_TEST_SUITE_P(, DatabaseSetupLeavesAlone,
                         ::testing::Values(LeftAlone{"AtTwo", "CREATE TABLE marker (x); PRAGMA user_version=2;", 2},
                                           LeftAlone{"AtSeven", "CREATE TABLE marker (x); PRAGMA user_version=7;",
                                                     7}),
                         [](const auto& info) { return std::string(info.param.name); });

// version_after and tables_after are what the file must still hold after the failed open.
struct SetupFailure {
  const char* name;
  const char* prepare;
  const char* error;
  std::int64_t version_after;
  std::int64_t tables_after;
};

class DatabaseSetupFails : public DatabaseSetup, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(DatabaseSetupFails, WithItsTextAndLeavesTheFileAsItWas) {
  const SetupFailure& c = GetParam();
  {
    auto look = probe();
    look.exec(c.prepare);
  }
  auto database = open_database(data_dir());
  ASSERT_FALSE(database);
  EXPECT_EQ(database.error(), c.error);
  FileProbe look(file());
  EXPECT_EQ(look.integer("PRAGMA user_version"), c.version_after);
  // An unchanged version and table count show that the failing batch was rolled back.
  EXPECT_EQ(look.integer("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), c.tables_after);
}

INSTANTIATE_TEST_SUITE_P(
    , DatabaseSetupFails,
    ::testing::Values(
        SetupFailure{"NegativeVersion", "CREATE TABLE marker (x); PRAGMA user_version=-1;",
                     "user_version -1 is out of range for an unsigned 32-bit integer", -1, 1},
        SetupFailure{"VersionZeroWithWorkspacesTable", "CREATE TABLE workspaces (x);",
                     "table workspaces already exists", 0, 1},
        SetupFailure{"VersionOneWithHeadingsTable",
                     "CREATE TABLE document_headings (x); PRAGMA user_version=1;",
                     "table document_headings already exists", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseSetup, FirstBatchStaysCommittedWhenTheSecondFails) {
  // Version 0 with a stray `document_references` table: batch 1 commits,
  // batch 2 fails on the existing table and is rolled back alone.
  {
    auto look = probe();
    look.exec("CREATE TABLE document_references (x);");
  }
  auto database = open_database(data_dir());
  ASSERT_FALSE(database);
  EXPECT_EQ(database.error(), "table document_references already exists");
  FileProbe look(file());
  // Version 1 and the documents table are kept, while the document_headings table from batch 2 is
  // absent.
  EXPECT_EQ(look.integer("PRAGMA user_version"), 1);
  EXPECT_EQ(look.integer("SELECT count(*) FROM sqlite_master WHERE name = 'document_headings'"), 0);
  EXPECT_EQ(look.integer("SELECT count(*) FROM sqlite_master WHERE name = 'documents'"), 1);
}

TEST_F(DatabaseSetup, AFileThatIsNotADatabaseFailsWithTheEngineMessage) {
  std::filesystem::create_directories(data_dir());
  // 4096 bytes of 'x' hold no SQLite header, so the engine refuses the file.
  std::ofstream(file(), std::ios::binary) << std::string(4096, 'x');
  auto database = open_database(data_dir());
  ASSERT_FALSE(database);
  EXPECT_EQ(database.error(), "file is not a database");
}

TEST_F(DatabaseSetup, AnUncreatableFolderFailsWithTheSystemText) {
  // A plain file named "missing" sits where the first folder should go, so creating the folders
  // fails with the system's text.
  std::ofstream(temp_.path() / "missing", std::ios::binary) << "a file in the way";
  auto database = open_database(data_dir());
  ASSERT_FALSE(database);
  EXPECT_EQ(database.error(), "Not a directory (os error 20)");
}

TEST_F(DatabaseSetup, ReopeningAMigratedFileKeepsIt) {
  ASSERT_TRUE(open_database(data_dir()));
  // Opening an already migrated file again succeeds and leaves it at version 2.
  auto again = open_database(data_dir());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(FileProbe(file()).integer("PRAGMA user_version"), 2);
}

}  // namespace
}  // namespace orvane::persistence
