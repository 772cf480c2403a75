/*
 * Tests the knowledge queries on a real database file. The four queries are the active-document
 * list, the graph data, the swap of a workspace's index, and the backlinks of a document.
 * workspace() syncs a list of scanned paths under a root and returns the workspace id with its
 * path-to-id map. Syncing the same root again without a path soft-deletes that document. heading()
 * and reference() build index rows with fixed filler texts. The tests check ordering, soft-delete
 * filtering, all-or-nothing replacement, per-column read errors, the poisoned lock, and the exact
 * statement texts recorded through a trace.
 */
#include "persistence/knowledge_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include "persistence/database.h"
#include "persistence/database_setup.h"
#include "persistence/workspace_sync.h"
#include "test_support.h"

namespace orvane::persistence {
namespace {

using namespace std::string_literals;
using orvane::testing::TempDir;

DocumentHeading heading(std::string slug, std::uint8_t level = 1, std::uint64_t line = 1) {
  // The title is "Title " plus the slug, and by default the level and line are both 1.
  return DocumentHeading{slug, "Title " + slug, level, line};
}

DocumentReference reference(std::optional<std::string> target, std::uint64_t line = 1,
                            ResolutionStatus status = ResolutionStatus::kResolved) {
  DocumentReference r;
  r.raw_target = "raw";
  r.context = "context";
  r.target_document_id = std::move(target);
  r.line = line;
  r.status = status;
  return r;
}

class KnowledgeQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(temp_.path());
    ASSERT_TRUE(opened) << opened.error();
    database_ = std::move(*opened);
  }

  // Synchronises a workspace holding `paths`; returns path → id.
  WorkspaceSync workspace(const std::vector<std::string>& paths, std::string root = "/w") {
    std::vector<ScannedFile> files;
    for (const std::string& path : paths) files.push_back(ScannedFile{1, path, 1});
    // Using the same root again re-syncs the same workspace, which is how tests soft-delete files
    // they leave out.
    auto synced = sync_workspace_documents_at(*database_, root, "w", files, 100);
    EXPECT_TRUE(synced) << synced.error();
    // On failure an empty WorkspaceSync is returned so the test can carry on after the reported
    // expectation.
    return synced ? *synced : WorkspaceSync{};
  }

  std::int64_t count(const std::string& sql) {
    // The lock is held only while this statement is prepared and read, and is released on return.
    auto lock = lock_database(*database_);
    auto statement = Statement::prepare(lock->connection(), sql);
    EXPECT_TRUE(statement) << statement.error();
    EXPECT_TRUE(*statement->step());
    return *statement->read_int64(0);
  }

  void execute_sql(const std::string& sql) {
    auto lock = lock_database(*database_);
    auto run = execute(lock->connection(), sql);
    ASSERT_TRUE(run) << run.error();
  }

  void poison() {
    // Throwing while the lock guard is alive poisons the mutex, so every later lock_database call
    // fails.
    try {
      auto lock = lock_database(*database_);
      throw std::runtime_error("abandoned");
    } catch (const std::runtime_error&) {
    }
  }

  static std::vector<std::string> paths_of(const std::vector<DocumentRow>& rows) {
    std::vector<std::string> paths;
    for (const DocumentRow& row : rows) paths.push_back(row.relative_path);
    return paths;
  }

  TempDir temp_;
  std::unique_ptr<Database> database_;
};

TEST_F(KnowledgeQueriesTest, DocumentListsComeInByteAndNocaseOrder) {
  // In byte order, uppercase sorts before lowercase: "B.md" (0x42) < "Z/c.md" (0x5A) < "a.md"
  // (0x61). The graph list uses NOCASE instead and gives a.md, B.md, Z/c.md.
  const WorkspaceSync sync = workspace({"B.md", "a.md", "Z/c.md"});
  // A second workspace at another root must not leak into the first one's lists.
  workspace({"other.md"}, "/elsewhere");
  auto listed = list_active_documents(*database_, sync.workspace_id);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(paths_of(*listed), (std::vector<std::string>{"B.md", "Z/c.md", "a.md"}));
  EXPECT_EQ(listed->front().id, sync.document_ids.at("B.md"));
  auto graph = load_graph_data(*database_, sync.workspace_id);
  ASSERT_TRUE(graph) << graph.error();
  EXPECT_EQ(paths_of(graph->documents), (std::vector<std::string>{"a.md", "B.md", "Z/c.md"}));
}

TEST_F(KnowledgeQueriesTest, SoftDeletedDocumentsAreNotListed) {
  const WorkspaceSync first = workspace({"a.md", "gone.md"});
  workspace({"a.md"});
  auto listed = list_active_documents(*database_, first.workspace_id);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(paths_of(*listed), std::vector<std::string>{"a.md"});
  // A workspace with no files gives empty documents and edges rather than an error.
  const WorkspaceSync empty = workspace({}, "/empty");
  auto graph = load_graph_data(*database_, empty.workspace_id);
  ASSERT_TRUE(graph) << graph.error();
  EXPECT_TRUE(graph->documents.empty());
  EXPECT_TRUE(graph->edges.empty());
}

TEST_F(KnowledgeQueriesTest, EdgesCountResolvedReferencesPerOrderedPair) {
  const WorkspaceSync sync = workspace({"a.md", "b.md"});
  const std::string a = sync.document_ids.at("a.md");
  const std::string b = sync.document_ids.at("b.md");
  // From a there are three resolved references to b, one unresolved, one ambiguous and one to
  // itself. Only resolved references count, giving a→b 3 and a→a 1, while b adds b→a 1.
  IndexedDocument from_a{a, {}, {reference(b, 1), reference(b, 2), reference(b, 3),
                                 reference(std::nullopt, 4, ResolutionStatus::kUnresolved),
                                 reference(std::nullopt, 5, ResolutionStatus::kAmbiguous), reference(a, 6)}};
  IndexedDocument from_b{b, {}, {reference(a, 1)}};
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {from_a, from_b}));
  auto graph = load_graph_data(*database_, sync.workspace_id);
  ASSERT_TRUE(graph) << graph.error();
  std::vector<EdgeCountRow> expected = {{a, a, 1}, {a, b, 3}, {b, a, 1}};
  // Ids are not known ahead, so the expected edges are put in (source, target) order to match the
  // answer.
  std::sort(expected.begin(), expected.end(), [](const EdgeCountRow& x, const EdgeCountRow& y) {
    return std::tie(x.source_document_id, x.target_document_id) < std::tie(y.source_document_id, y.target_document_id);
  });
  EXPECT_EQ(graph->edges, expected);
}

TEST_F(KnowledgeQueriesTest, SoftDeletedSourceLeavesEdgesAndBacklinksBeforeTheNextRebuild) {
  const WorkspaceSync sync = workspace({"a.md", "b.md"});
  const std::string a = sync.document_ids.at("a.md");
  const std::string b = sync.document_ids.at("b.md");
  // Each IndexedDocument is built as {document id, headings, references}.
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {{a, {}, {reference(b)}}}));
  workspace({"b.md"});  // a.md is soft-deleted; its reference row is still stored
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references"), 1);
  auto graph = load_graph_data(*database_, sync.workspace_id);
  ASSERT_TRUE(graph) << graph.error();
  // The stored row points from a soft-deleted source, so it yields neither an edge nor a backlink.
  EXPECT_TRUE(graph->edges.empty());
  auto backlinks = query_backlinks(*database_, b);
  ASSERT_TRUE(backlinks) << backlinks.error();
  EXPECT_TRUE(backlinks->empty());
}

TEST_F(KnowledgeQueriesTest, ReplacementSwapsEveryRowOfTheWorkspaceOnly) {
  const WorkspaceSync sync = workspace({"a.md", "b.md"});
  const WorkspaceSync other = workspace({"x.md"}, "/other");
  const std::string a = sync.document_ids.at("a.md");
  const std::string x = other.document_ids.at("x.md");
  // The other workspace keeps one heading and one reference. This workspace adds two headings, for
  // 3 headings in all.
  ASSERT_TRUE(replace_knowledge_index(*database_, other.workspace_id, {{x, {heading("x")}, {reference(x)}}}));
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id,
                                      {{a, {heading("one"), heading("two")}, {reference(a)}}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings"), 3);
  // A document missing from the list (its file was unreadable) ends with no rows.
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references"), 1);
}

// make builds one extra document that breaks a constraint. message_part is the text the error must
// contain.
struct BrokenRowCase {
  const char* name;
  IndexedDocument (*make)(const std::string& id);
  const char* message_part;
};

class KnowledgeReplacementFailureTest : public KnowledgeQueriesTest,
                                        public ::testing::WithParamInterface<BrokenRowCase> {};

TEST_P(KnowledgeReplacementFailureTest, KeepsTheOldRows) {
  const WorkspaceSync sync = workspace({"a.md"});
  const std::string a = sync.document_ids.at("a.md");
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {{a, {heading("kept")}, {reference(a)}}}));
  // The first document is valid and the second breaks. The whole swap must fail, so the earlier
  // delete and the first document's insert are undone too.
  auto replaced = replace_knowledge_index(*database_, sync.workspace_id,
                                          {{a, {heading("new")}, {}}, GetParam().make(a)});
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().find(GetParam().message_part), std::string::npos) << replaced.error();
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings WHERE slug = 'kept'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references"), 1);
  // The connection is usable afterwards: no transaction was left open.
  EXPECT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KnowledgeReplacementFailureTest,
    ::testing::Values(
        BrokenRowCase{"HeadingLevelSeven",
                      [](const std::string& id) { return IndexedDocument{id, {heading("bad", 7)}, {}}; },
                      "CHECK constraint failed"},
        BrokenRowCase{"UnknownTargetDocument",
                      [](const std::string& id) { return IndexedDocument{id, {}, {reference("no-such-id")}}; },
                      "FOREIGN KEY constraint failed"},
        BrokenRowCase{"UnknownSourceDocument",
                      [](const std::string&) { return IndexedDocument{"no-such-id", {heading("h")}, {}}; },
                      "FOREIGN KEY constraint failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KnowledgeQueriesTest, BacklinksComeByNocasePathThenLine) {
  const WorkspaceSync sync = workspace({"notes/b.md", "Notes/a.md", "target.md"});
  const std::string target = sync.document_ids.at("target.md");
  DocumentReference with_parts = reference(target, 40);
  with_parts.heading = "Goals";
  with_parts.display_text = "the plan";
  ASSERT_TRUE(replace_knowledge_index(
      *database_, sync.workspace_id,
      {{sync.document_ids.at("notes/b.md"), {}, {reference(target, 12)}},
       {sync.document_ids.at("Notes/a.md"), {}, {with_parts, reference(target, 3)}},
       {target, {}, {reference(std::nullopt, 1, ResolutionStatus::kUnresolved)}}}));
  auto rows = query_backlinks(*database_, target);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].source_relative_path, "Notes/a.md");
  EXPECT_EQ((*rows)[0].line, 3u);
  EXPECT_EQ((*rows)[0].heading, std::nullopt);
  EXPECT_EQ((*rows)[0].display_text, std::nullopt);
  // The full row order is source id, source path, raw target, heading, display text, line,
  // context.
  EXPECT_EQ((*rows)[1], (BacklinkRow{sync.document_ids.at("Notes/a.md"), "Notes/a.md", "raw", "Goals", "the plan", 40,
                                     "context"}));
  EXPECT_EQ((*rows)[2].source_relative_path, "notes/b.md");
  EXPECT_EQ((*rows)[2].line, 12u);

  // An unknown id gives an empty list, not an error.
  auto none = query_backlinks(*database_, "no-such-id");
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
}

TEST_F(KnowledgeQueriesTest, TextsKeepANulCharacterAndLinesSaturate) {
  const WorkspaceSync sync = workspace({"a.md"});
  const std::string a = sync.document_ids.at("a.md");
  // A line of UINT64_MAX is stored as INT64_MAX for references and headings alike, and a context
  // containing a NUL comes back whole.
  DocumentReference r = reference(a, UINT64_MAX);
  r.context = "a\0b"s;
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {{a, {heading("h", 1, UINT64_MAX)}, {r}}}));
  auto rows = query_backlinks(*database_, a);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].context, "a\0b"s);
  EXPECT_EQ((*rows)[0].line, static_cast<std::uint64_t>(INT64_MAX));
  // count() returns column 0 of the first row, here the stored heading line.
  EXPECT_EQ(count("SELECT line FROM document_headings"), INT64_MAX);
}

struct UnreadableRowCase {
  const char* name;
  const char* corruption;
  const char* message_part;
};

class UnreadableBacklinkTest : public KnowledgeQueriesTest, public ::testing::WithParamInterface<UnreadableRowCase> {};

TEST_P(UnreadableBacklinkTest, FailsTheWholeList) {
  const WorkspaceSync sync = workspace({"a.md", "b.md"});
  const std::string a = sync.document_ids.at("a.md");
  const std::string b = sync.document_ids.at("b.md");
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id,
                                      {{a, {}, {reference(b, 1)}}, {b, {}, {reference(b, 2)}}}));
  execute_sql("UPDATE document_references SET "s + GetParam().corruption + " WHERE line = 2");
  auto rows = query_backlinks(*database_, b);
  ASSERT_FALSE(rows);
  EXPECT_NE(rows.error().find(GetParam().message_part), std::string::npos) << rows.error();
}

INSTANTIATE_TEST_SUITE_P(
    Corruptions, UnreadableBacklinkTest,
    ::testing::Values(UnreadableRowCase{"InvalidUtf8", "context = CAST(X'C328' AS TEXT)", "`context`"},
                      UnreadableRowCase{"BlobContext", "context = X'41'", "`context`"},
                      UnreadableRowCase{"TextLine", "line = 'x'", "`line`"},
                      UnreadableRowCase{"NegativeLine", "line = -1", "`line`"},
                      UnreadableRowCase{"BlobHeading", "heading = X'41'", "`heading`"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KnowledgeQueriesTest, PoisonedLockFailsEveryOperation) {
  const WorkspaceSync sync = workspace({"a.md"});
  // After poison(), each of the four operations fails with the lock's message instead of touching
  // the database.
  poison();
  const std::string poisoned = "database mutex poisoned";
  auto listed = list_active_documents(*database_, sync.workspace_id);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), poisoned);
  auto graph = load_graph_data(*database_, sync.workspace_id);
  ASSERT_FALSE(graph);
  EXPECT_EQ(graph.error(), poisoned);
  auto replaced = replace_knowledge_index(*database_, sync.workspace_id, {});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), poisoned);
  auto backlinks = query_backlinks(*database_, "x");
  ASSERT_FALSE(backlinks);
  EXPECT_EQ(backlinks.error(), poisoned);
}

int record_statement(unsigned, void* context, void* statement, void*) {
  // With SQLITE_TRACE_STMT the third argument is the prepared statement, and sqlite3_sql gives its
  // text without the bound values.
  static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
  return 0;
}

TEST_F(KnowledgeQueriesTest, RunsTheFixedStatementTexts) {
  const WorkspaceSync sync = workspace({"a.md"});
  const std::string a = sync.document_ids.at("a.md");
  std::vector<std::string> texts;
  {
    // The lock is taken only to reach the connection. The trace stays installed after the lock is
    // released.
    auto lock = lock_database(*database_);
    sqlite3_trace_v2(lock->connection(), SQLITE_TRACE_STMT, record_statement, &texts);
  }
  ASSERT_TRUE(list_active_documents(*database_, sync.workspace_id));
  ASSERT_TRUE(load_graph_data(*database_, sync.workspace_id));
  ASSERT_TRUE(replace_knowledge_index(*database_, sync.workspace_id, {{a, {heading("h")}, {reference(a)}}}));
  ASSERT_TRUE(query_backlinks(*database_, a));
  {
    auto lock = lock_database(*database_);
    sqlite3_trace_v2(lock->connection(), 0, nullptr, nullptr);
  }
  // The statement texts are compared with their newlines and indentation. pad is a newline
  // followed by 13 spaces.
  const std::string pad = "\n             ";
  // The expected order is the plain list, then the graph documents and edges, then the swap as
  // BEGIN DEFERRED, two deletes, one heading insert, one reference insert and COMMIT, and last the
  // backlinks. Each insert appears once because one heading and one reference are written.
  const std::vector<std::string> expected = {
      "SELECT id, relative_path FROM documents" + pad +
          "WHERE workspace_id = ?1 AND deleted_at IS NULL ORDER BY relative_path",
      "SELECT id, relative_path FROM documents" + pad + "WHERE workspace_id = ?1 AND deleted_at IS NULL" + pad +
          "ORDER BY relative_path COLLATE NOCASE",
      "SELECT reference.source_document_id, reference.target_document_id, COUNT(*)" + pad +
          "FROM document_references reference" + pad +
          "JOIN documents source ON source.id = reference.source_document_id" + pad +
          "JOIN documents target ON target.id = reference.target_document_id" + pad +
          "WHERE source.workspace_id = ?1" + pad + "  AND source.deleted_at IS NULL" + pad +
          "  AND target.deleted_at IS NULL" + pad + "  AND reference.resolution_status = 'resolved'" + pad +
          "GROUP BY reference.source_document_id, reference.target_document_id",
      "BEGIN DEFERRED",
      "DELETE FROM document_references WHERE source_document_id IN" + pad +
          "(SELECT id FROM documents WHERE workspace_id = ?1)",
      "DELETE FROM document_headings WHERE document_id IN" + pad + "(SELECT id FROM documents WHERE workspace_id = ?1)",
      "INSERT INTO document_headings (document_id, slug, title, level, line)\n"
      "                     VALUES (?1, ?2, ?3, ?4, ?5)",
      "INSERT INTO document_references\n"
      "                        (source_document_id, target_document_id, raw_target, heading,\n"
      "                         display_text, line, context, resolution_status)\n"
      "                     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      "COMMIT",
      "SELECT source.id, source.relative_path, reference.raw_target, reference.heading,\n"
      "                    reference.display_text, reference.line, reference.context" +
          pad + "FROM document_references reference" + pad +
          "JOIN documents source ON source.id = reference.source_document_id" + pad +
          "WHERE reference.target_document_id = ?1 AND source.deleted_at IS NULL" + pad +
          "ORDER BY source.relative_path COLLATE NOCASE, reference.line",
  };
  EXPECT_EQ(texts, expected);
  // The lengths pin each text a second time, for example 14 for "BEGIN DEFERRED" and 6 for
  // "COMMIT".
  const std::vector<std::size_t> lengths = {122, 150, 556, 14, 123, 114, 118, 251, 6, 442};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i].size(), lengths[i]) << i;
}

}  // namespace
}  // namespace orvane::persistence
