/*
 * Checks how sync_workspace_documents_at records a scanned folder in the database. It keeps one
 * workspace row per root path and one document row per relative path, each with a random
 * version-four id that survives reopens, soft deletes and revivals. Each test opens a fresh
 * database in a temporary folder and runs one or more syncs with explicit timestamps. It then
 * reads rows back with raw SQL through the locked connection, so the checks see the stored columns
 * and not only the returned WorkspaceSync. The last tests cover a rolled-back failure, a poisoned
 * lock and the UUID generator itself.
 */
#include "persistence/workspace_sync.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "persistence/database_setup.h"
#include "test_support.h"

namespace orvane::persistence {
namespace {

using orvane::testing::TempDir;

// ScannedFile's aggregate order is modified time, path, size, so the arguments are reordered here;
// unless a test says otherwise, every file gets size 1 and modified time 100.
ScannedFile file(std::string path, std::uint64_t size = 1, std::optional<std::uint64_t> modified = 100) {
  return ScannedFile{modified, std::move(path), size};
}

// One documents row as stored; the optional fields mirror the nullable columns modified_at and
// deleted_at.
struct DocumentRow {
  std::string id;
  std::int64_t size;
  std::optional<std::int64_t> modified_at;
  std::int64_t created_at;
  std::int64_t last_seen_at;
  std::optional<std::int64_t> deleted_at;
};

class WorkspaceSyncTest : public ::testing::Test {
 protected:
  // Each test gets its own database file under a new TempDir, so no rows carry over between tests.
  void SetUp() override {
    auto opened = open_database(temp_.path());
    ASSERT_TRUE(opened) << opened.error();
    database_ = std::move(*opened);
  }

  // A failed sync is recorded as a test failure but still returns an empty WorkspaceSync, so the
  // caller can run its remaining checks.
  WorkspaceSync sync(const std::vector<ScannedFile>& files, std::int64_t now, std::string root = "/notes",
                     std::string name = "notes") {
    auto result = sync_workspace_documents_at(*database_, root, name, files, now);
    EXPECT_TRUE(result) << result.error();
    return result ? *result : WorkspaceSync{};
  }

  // SQLite reads a NULL column as zero, so the column type is checked first to tell a stored NULL
  // from a stored 0.
  std::optional<std::int64_t> optional_integer(Statement& statement, int column) {
    if (sqlite3_column_type(statement.handle(), column) == SQLITE_NULL) return std::nullopt;
    return *statement.read_int64(column);
  }

  // Matches by workspace and path, soft-deleted rows included, and returns nullopt when no row
  // matches; the lock is held only for this lookup.
  std::optional<DocumentRow> document(const std::string& workspace_id, const std::string& path) {
    auto lock = lock_database(*database_);
    auto statement = Statement::prepare(
        lock->connection(),
        "SELECT id, size, modified_at, created_at, last_seen_at, deleted_at FROM documents "
        "WHERE workspace_id = ?1 AND relative_path = ?2");
    EXPECT_TRUE(statement->bind_text(1, workspace_id));
    EXPECT_TRUE(statement->bind_text(2, path));
    if (!*statement->step()) return std::nullopt;
    return DocumentRow{*statement->read_text(0),    *statement->read_int64(1),   optional_integer(*statement, 2),
                       *statement->read_int64(3),   *statement->read_int64(4),   optional_integer(*statement, 5)};
  }

  // Runs a query expected to yield one row with one integer column, such as a count(*).
  std::int64_t count(const std::string& sql) {
    auto lock = lock_database(*database_);
    auto statement = Statement::prepare(lock->connection(), sql);
    EXPECT_TRUE(*statement->step());
    return *statement->read_int64(0);
  }

  TempDir temp_;
  std::unique_ptr<Database> database_;
};

TEST_F(WorkspaceSyncTest, FirstOpenCreatesRowsWithDistinctVersionFourIds) {
  const auto result = sync({file("a.md"), file("docs/b.md"), file("c.md")}, 1000);
  const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(result.workspace_id, uuid_v4)) << result.workspace_id;
  ASSERT_EQ(result.document_ids.size(), 3u);
  // The workspace id shares the set with the three document ids, so a final size of 4 proves no id
  // repeats across workspace and documents.
  std::set<std::string> ids{result.workspace_id};
  for (const auto& [path, id] : result.document_ids) {
    EXPECT_TRUE(std::regex_match(id, uuid_v4)) << id;
    ids.insert(id);
    const auto row = document(result.workspace_id, path);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, id);
    EXPECT_EQ(row->created_at, 1000);
    EXPECT_EQ(row->last_seen_at, 1000);
    EXPECT_FALSE(row->deleted_at);
  }
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(count("SELECT count(*) FROM workspaces WHERE created_at = 1000 AND last_opened_at = 1000 "
                  "AND root_path = '/notes' AND name = 'notes'"),
            1);
}

TEST_F(WorkspaceSyncTest, ReopeningKeepsIdsAndMovesOnlyTheSeenTimes) {
  const auto first = sync({file("a.md", 5, 100)}, 1000);
  // The root is still /notes, so this reopens the same workspace and renames it; size and modified
  // time of a.md are taken from this scan.
  const auto second = sync({file("a.md", 7, std::nullopt)}, 2000, "/notes", "renamed");
  EXPECT_EQ(second.workspace_id, first.workspace_id);
  EXPECT_EQ(second.document_ids, first.document_ids);
  const auto row = document(first.workspace_id, "a.md");
  EXPECT_EQ(row->created_at, 1000);
  EXPECT_EQ(row->last_seen_at, 2000);
  EXPECT_EQ(row->size, 7);
  EXPECT_FALSE(row->modified_at);  // a missing time replaces the earlier one
  EXPECT_EQ(count("SELECT count(*) FROM workspaces WHERE created_at = 1000 AND last_opened_at = 2000 "
                  "AND name = 'renamed'"),
            1);
}

TEST_F(WorkspaceSyncTest, RenameSoftDeletesAndRenamingBackRevivesTheOldId) {
  const auto first = sync({file("one.md")}, 1000);
  // At 2000 one.md is absent, so its row gets deleted_at 2000 while two.md gets a fresh id; a
  // rename is seen only as a delete plus a create.
  const auto second = sync({file("two.md")}, 2000);
  auto one = document(first.workspace_id, "one.md");
  EXPECT_EQ(one->deleted_at, 2000);
  EXPECT_NE(second.document_ids.at("two.md"), first.document_ids.at("one.md"));

  // Bringing one.md back at 3000 clears its deleted_at and reuses its first id and created_at,
  // while two.md is now the missing one.
  const auto third = sync({file("one.md")}, 3000);
  EXPECT_EQ(third.document_ids.at("one.md"), first.document_ids.at("one.md"));
  one = document(first.workspace_id, "one.md");
  EXPECT_FALSE(one->deleted_at);
  EXPECT_EQ(one->created_at, 1000);
  EXPECT_EQ(document(first.workspace_id, "two.md")->deleted_at, 3000);

  sync({}, 4000);  // missed twice: keeps the first time it was missed
  EXPECT_EQ(document(first.workspace_id, "two.md")->deleted_at, 3000);
  // one.md was seen at 3000, so 4000 is its first miss.
  EXPECT_EQ(document(first.workspace_id, "one.md")->deleted_at, 4000);
}

TEST_F(WorkspaceSyncTest, PathsCompareByteForByte) {
  const auto first = sync({file("Notes.md")}, 1000);
  // Only the case differs, yet notes.md gets a new id and Notes.md is soft-deleted, which is why
  // the lookup of the old spelling fails.
  const auto second = sync({file("notes.md")}, 2000);
  EXPECT_NE(second.document_ids.at("notes.md"), first.document_ids.at("Notes.md"));
  auto found = find_document_id(*database_, first.workspace_id, "Notes.md");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "document identity not found");
}

TEST_F(WorkspaceSyncTest, AnotherRootIsAnotherWorkspaceAndLeavesTheFirstAlone) {
  const auto first = sync({file("a.md")}, 1000, "/notes");
  // The workspace is found by root path, so a moved root starts a new workspace, and the first
  // one's rows are neither touched nor marked deleted.
  const auto other = sync({file("a.md")}, 2000, "/moved/notes");
  EXPECT_NE(other.workspace_id, first.workspace_id);
  EXPECT_NE(other.document_ids.at("a.md"), first.document_ids.at("a.md"));
  const auto row = document(first.workspace_id, "a.md");
  EXPECT_FALSE(row->deleted_at);
  EXPECT_EQ(row->last_seen_at, 1000);
}

TEST_F(WorkspaceSyncTest, ValuesBeyondTheIntegerRangeSaturateOrBecomeNull) {
  // UINT64_MAX does not fit a signed 64-bit column: the size is clamped to INT64_MAX, while the
  // modified time is stored as NULL; now = 0 shows zero is an accepted timestamp.
  const auto result = sync({file("big.md", UINT64_MAX, UINT64_MAX)}, 0);
  const auto row = document(result.workspace_id, "big.md");
  EXPECT_EQ(row->size, INT64_MAX);
  EXPECT_FALSE(row->modified_at);
  EXPECT_EQ(row->created_at, 0);
}

TEST_F(WorkspaceSyncTest, FindDocumentIdAnswersActiveRowsOnly) {
  const auto first = sync({file("a.md"), file("b.md")}, 1000);
  EXPECT_EQ(*find_document_id(*database_, first.workspace_id, "a.md"), first.document_ids.at("a.md"));
  // b.md is missing at 2000, so its soft-deleted row no longer answers; an unknown workspace id
  // gives the same message.
  sync({file("a.md")}, 2000);
  EXPECT_EQ(find_document_id(*database_, first.workspace_id, "b.md").error(), "document identity not found");
  EXPECT_EQ(find_document_id(*database_, "other", "a.md").error(), "document identity not found");
}

TEST_F(WorkspaceSyncTest, AFailureInTheFileLoopChangesNothing) {
  const auto first = sync({file("a.md"), file("b.md")}, 1000);
  {
    // Make the second upsert of the next run fail, as a full disk would.
    auto lock = lock_database(*database_);
    ASSERT_TRUE(execute_batch(lock->connection(),
                              "CREATE TRIGGER refuse BEFORE INSERT ON documents WHEN NEW.relative_path = 'new.md' "
                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"));
  }
  // a.md comes first in the list, so its update runs before the insert of new.md is refused. The
  // checks below show that update, the rename and the marking of b.md were all undone, and that
  // the trigger's message becomes the error.
  auto failed = sync_workspace_documents_at(*database_, "/notes", "changed", {file("a.md"), file("new.md")}, 2000);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "disk is full");
  EXPECT_EQ(document(first.workspace_id, "a.md")->last_seen_at, 1000);
  EXPECT_FALSE(document(first.workspace_id, "b.md")->deleted_at);
  EXPECT_EQ(count("SELECT count(*) FROM workspaces WHERE name = 'notes' AND last_opened_at = 1000"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM documents"), 2);
  // The connection stays usable.
  EXPECT_TRUE(find_document_id(*database_, first.workspace_id, "b.md"));
}

TEST_F(WorkspaceSyncTest, APoisonedLockFailsBothOperationsAtOnce) {
  try {
    auto lock = lock_database(*database_);
    // Throwing while the guard is alive leaves the mutex poisoned, as the expected messages show;
    // the catch only keeps the test running.
    throw 1;
  } catch (int) {
  }
  // Both the sync without an explicit time and the lookup report the poisoned mutex, even for a
  // workspace id that was never created.
  auto synced = sync_workspace_documents(*database_, "/notes", "notes", {file("a.md")});
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error(), "database mutex poisoned");
  EXPECT_EQ(find_document_id(*database_, "w", "a.md").error(), "database mutex poisoned");
}

TEST(Uuid, IsVersionFourLowerCase) {
  const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // Besides the version-four layout, two calls in a row must give different values.
  EXPECT_TRUE(std::regex_match(new_uuid_v4(), uuid_v4));
  EXPECT_NE(new_uuid_v4(), new_uuid_v4());
}

}  // namespace
}  // namespace orvane::persistence
