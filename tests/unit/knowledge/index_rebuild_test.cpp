/*
 * Tests rebuild_knowledge_index and the indexing open_workspace does. The tests cover which
 * references and headings are stored and with which resolution, and which files are skipped: ones
 * not readable as text, not UTF-8, or over the read limit. They also cover large files, notes
 * nested past the path length, and a failed write, which leaves both the old rows and the open
 * workspace in place. Further tests show a rebuild refusing to run once the root path no longer
 * leads to the folder that was opened. Helpers read the stored rows back in insertion order and
 * count rows with SQL, so each test checks the stored state and not just the returned IndexStats.
 */
#include "knowledge/index_rebuild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/json_writer.h"
#include "knowledge/document_text.h"
#include "knowledge_fixture.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using nlohmann::json;

// One document_references row as read back. Equality compares every column. The printer shows raw
// target, line, status and target, with an absent target as NULL, so a failed comparison is
// readable.
struct StoredReference {
  std::string source;
  std::optional<std::string> target;
  std::string raw_target;
  std::optional<std::string> heading;
  std::optional<std::string> display_text;
  std::int64_t line;
  std::string context;
  std::string status;
  friend bool operator==(const StoredReference&, const StoredReference&) = default;
  friend std::ostream& operator<<(std::ostream& out, const StoredReference& r) {
    return out << r.raw_target << "@" << r.line << " " << r.status << " -> " << r.target.value_or("NULL");
  }
};

class IndexRebuildTest : public testing::KnowledgeFixture {
 protected:
  // Rows are ordered by id, which is insertion order, and the database lock is held for the whole
  // read.
  std::vector<StoredReference> stored_references() {
    auto lock = persistence::lock_database(database());
    auto statement = persistence::Statement::prepare(
        lock->connection(),
        "SELECT source_document_id, target_document_id, raw_target, heading, display_text, line, context, "
        "resolution_status FROM document_references ORDER BY id");
    std::vector<StoredReference> rows;
    while (*statement->step()) {
      rows.push_back({*statement->read_text(0), *statement->read_optional_text(1), *statement->read_text(2),
                      *statement->read_optional_text(3), *statement->read_optional_text(4),
                      *statement->read_int64(5), *statement->read_text(6), *statement->read_text(7)});
    }
    return rows;
  }

  // For queries that yield one row, such as COUNT(*): returns the first column of that row as an
  // integer.
  std::int64_t count(const std::string& sql) {
    auto lock = persistence::lock_database(database());
    auto statement = persistence::Statement::prepare(lock->connection(), sql);
    EXPECT_TRUE(*statement->step());
    return *statement->read_int64(0);
  }

  // On failure the test is marked failed and a zeroed IndexStats is returned, so the checks after
  // it still run.
  IndexStats rebuild() {
    auto stats = rebuild_knowledge_index(state(), database());
    EXPECT_TRUE(stats) << stats.error().message;
    return stats ? *stats : IndexStats{};
  }
};

TEST_F(IndexRebuildTest, OpenStoresEveryReferenceWithItsResolution) {
  write("a.md", "# Setup\n[[#Setup]]\n[[b|to b]]\n[[missing]]\n[[dup]]\n[x](sub/c.md#Top)\n");
  write("b.md", "[[a]]");
  write("x/dup.md", "");
  write("y/dup.md", "");
  write("sub/c.md", "```\n[[a]]\n```\n");
  open();
  const auto id = ids();
  const std::string a = id.at("a.md");
  // The link inside sub/c.md's code fence yields no row, so only six references are stored.
  // [[dup]] matches both x/dup.md and y/dup.md, so it is ambiguous and has no target.
  const std::vector<StoredReference> expected = {
      {a, a, "", "Setup", std::nullopt, 2, "[[#Setup]]", "resolved"},
      {a, id.at("b.md"), "b", std::nullopt, "to b", 3, "[[b|to b]]", "resolved"},
      {a, std::nullopt, "missing", std::nullopt, std::nullopt, 4, "[[missing]]", "unresolved"},
      {a, std::nullopt, "dup", std::nullopt, std::nullopt, 5, "[[dup]]", "ambiguous"},
      {a, id.at("sub/c.md"), "sub/c.md", "Top", "x", 6, "[x](sub/c.md#Top)", "resolved"},
      {id.at("b.md"), a, "a", std::nullopt, std::nullopt, 1, "[[a]]", "resolved"},
  };
  EXPECT_EQ(stored_references(), expected);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings WHERE slug = 'setup' AND level = 1 AND line = 1"), 1);

  const IndexStats stats = rebuild();
  // Five documents: a, b, x/dup, y/dup and sub/c. Six references: four resolved (#Setup, b,
  // sub/c.md and a), one unresolved (missing) and one ambiguous (dup).
  EXPECT_EQ(stats, (IndexStats{5, 6, 4, 1, 1}));
  // The JSON keys follow the field order, documentsIndexed first.
  EXPECT_EQ(to_json_text(stats),
            R"({"documentsIndexed":5,"referencesTotal":6,"resolved":4,"unresolved":1,"ambiguous":1})");
  // A second rebuild with nothing changed stores the same rows.
  EXPECT_EQ(stored_references(), expected);
}

TEST_F(IndexRebuildTest, SkipsWhatCannotBeReadAsUtf8TextAndStillResolvesToIt) {
  // At open, all four files a.md names exist, so its four links resolve. gone, fifo and dir each
  // add one link back, giving seven rows.
  write("a.md", "[[gone]] [[fifo]] [[bad]] [[dir]]");
  write("gone.md", "[[a]]");
  write("fifo.md", "[[a]]");
  write("dir.md", "[[a]]");
  write("bad.md", "\xC3\x28 [[a]]");
  open();
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references"), 4 + 3);  // bad.md gave no rows

  const std::filesystem::path root = folder_.path();
  std::filesystem::remove(root / "gone.md");
  // fifo.md is replaced by a named pipe and dir.md by a folder, so neither can be read as a file
  // at rebuild.
  std::filesystem::remove(root / "fifo.md");
  ASSERT_EQ(mkfifo((root / "fifo.md").c_str(), 0600), 0);  // would block a plain open
  std::filesystem::remove(root / "dir.md");
  std::filesystem::create_directory(root / "dir.md");

  const IndexStats stats = rebuild();
  // Only a.md is read this time. All four of its links still resolve, [[gone]] included, though
  // gone.md no longer exists on disk. The rows from the three files that are gone or unreadable
  // are not written again.
  EXPECT_EQ(stats, (IndexStats{1, 4, 4, 0, 0}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references WHERE target_document_id IS NULL"), 0);
}

TEST_F(IndexRebuildTest, IndexesLargeFilesAndKeepsAByteOrderMark) {
  // Over 21 MiB of text before the link, yet it is indexed, so this size is within the read limit.
  std::string large(21 * 1024 * 1024, 'x');
  large += "\n[[b]]\n";
  write("large.md", large);
  // The byte order mark comes before "#", so the line is not taken as a heading (no headings are
  // counted). The stored context keeps those three bytes.
  write("b.md", "\xEF\xBB\xBF# Title [[large]]\n");
  open();
  EXPECT_EQ(rebuild(), (IndexStats{2, 2, 2, 0, 0}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references WHERE context = CAST(X'EFBBBF' AS TEXT) || "
                  "'# Title [[large]]'"),
            1);
}

// A note nested beyond the system's path length is read name by name below
// the root, and links reach it and leave it like any other.
TEST_F(IndexRebuildTest, IndexesANoteNestedBeyondThePathLength) {
  write("top.md", "[[bottom]]");
  // 3000 folders named "d" make a relative path of over 6000 bytes, too long to hand to the system
  // as one path.
  testing::DeepChain chain(folder_.path(), std::vector<std::string>(3000, "d"), "bottom.md", "# Bottom\n[[top]]\n");
  ASSERT_TRUE(chain.made());
  open();
  const auto id = ids();
  // The deep note gets an id under its full relative path, like any other note.
  ASSERT_EQ(id.count(chain.relative_file()), 1u);
  EXPECT_EQ(rebuild(), (IndexStats{2, 2, 2, 0, 0}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings WHERE title = 'Bottom'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references WHERE target_document_id = '" + id.at("top.md") + "'"), 1);
  const testing::CapturedAnswer answer =
      call("resolve_wiki_link", {{"sourceDocumentId", id.at("top.md")}, {"rawTarget", "bottom"}});
  ASSERT_TRUE(answer.ok) << answer.envelope;
  EXPECT_EQ(answer.value.at("status"), "resolved");
  EXPECT_EQ(answer.value.at("target").at("relativePath"), chain.relative_file());
}

// A file that claims more than the rebuild reads is skipped before any of
// it is read, and the rest of the workspace is indexed.
TEST_F(IndexRebuildTest, SkipsAFileLargerThanTheReadLimit) {
  write("a.md", "[[huge]] [[b]]");
  write("b.md", "[[a]]");
  write("huge.md", "[[a]]");
  ASSERT_EQ(truncate((folder_.path() / "huge.md").c_str(), off_t{1} << 40), 0);  // 1 TiB, sparse
  open();
  // a.md and b.md are read and huge.md is skipped. All three links still resolve, huge.md counting
  // as a known target: {2, 3, 3, 0, 0}.
  EXPECT_EQ(rebuild(), (IndexStats{2, 3, 3, 0, 0}));
}

// truncate makes both files sparse at exactly the limit and one byte past it. The first reads
// whole; the second is refused.
TEST(DocumentText, ReadsUpToTheLimitInclusive) {
  testing::TempDir folder;
  folder.write("exact.md", "");
  folder.write("over.md", "");
  ASSERT_EQ(truncate((folder.path() / "exact.md").c_str(), knowledge::kIndexReadLimit), 0);
  ASSERT_EQ(truncate((folder.path() / "over.md").c_str(), knowledge::kIndexReadLimit + 1), 0);
  // Notes are read by name relative to this descriptor for the root folder.
  const FileDescriptor root = knowledge::open_root_folder(folder.path());
  std::string text;
  ASSERT_TRUE(knowledge::read_document_text(root.get(), "exact.md", text));
  EXPECT_EQ(text.size(), knowledge::kIndexReadLimit);
  EXPECT_FALSE(knowledge::read_document_text(root.get(), "over.md", text));
}

// An open folder with no notes gives the zeroed stats.
TEST_F(IndexRebuildTest, EmptyWorkspaceCountsNothing) {
  open();
  EXPECT_EQ(rebuild(), IndexStats{});
}

TEST_F(IndexRebuildTest, FailingWriteKeepsTheOldRowsAndThePreviousWorkspace) {
  write("a.md", "# A\n[[a]]\n");
  const WorkspaceInfo first = open();
  {
    auto lock = persistence::lock_database(database());
    // The trigger aborts every heading insert with the message "disk is full", so any write of
    // headings fails partway.
    ASSERT_TRUE(persistence::execute(lock->connection(),
                                     "CREATE TRIGGER no_headings BEFORE INSERT ON document_headings "
                                     "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  }
  // The rebuild fails with kIndexError carrying the trigger's message. The one heading and one
  // reference from the open are still there, so the failed writes replaced nothing.
  auto failed = rebuild_knowledge_index(state(), database());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), make_app_error(error_code::kIndexError, "disk is full"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_references"), 1);

  testing::TempDir second;
  second.write("z.md", "# Z\n");
  // Opening a second folder also indexes it, hits the same trigger and fails, and the first
  // workspace stays current.
  const testing::CapturedAnswer answer = call("open_workspace", {{"path", second.path().string()}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, app_error("INDEX_ERROR", "disk is full"));
  EXPECT_EQ(*current_workspace_id(state()), first.id);
}

TEST_F(IndexRebuildTest, CommandAnswersThroughTheDispatcher) {
  // Before any folder is open, the command answers the not-open error.
  EXPECT_EQ(call("rebuild_knowledge_index").value, app_error("WORKSPACE_NOT_OPEN", "尚未打开工作区"));
  write("a.md", "[[a]] [[nothing]]");
  open();
  const testing::CapturedAnswer answer = call("rebuild_knowledge_index");
  EXPECT_TRUE(answer.ok);
  // [[a]] resolves to the note itself and [[nothing]] to no note.
  EXPECT_EQ(answer.value,
            (json{{"documentsIndexed", 1}, {"referencesTotal", 2}, {"resolved", 1}, {"unresolved", 1}, {"ambiguous", 0}}));
  // After the lock is poisoned, the command answers INDEX_ERROR with the mutex message.
  poison_database();
  EXPECT_EQ(call("rebuild_knowledge_index").value, app_error("INDEX_ERROR", "database mutex poisoned"));
}

// What happens to the workspace folder between its open and a rebuild. The
// fixture's folder holds the workspace at `opened` and, beside it, "out", a
// folder with other text under the same names.
struct RootChange {
  // name labels the parameter in test names and in printouts. opened is relative to the fixture
  // folder. apply changes the folders under base.
  const char* name;
  const char* opened;
  void (*apply)(const std::filesystem::path& base);
  friend void PrintTo(const RootChange& change, std::ostream* out) { *out << change.name; }
};

namespace fs = std::filesystem;

// After each change the opened path leads through a link, to another folder, or nowhere. The
// second case reaches the very same files, yet counts as changed because a link now lies on the
// way.
const RootChange kRootChanges[] = {
    {"SwappedForALinkToAnotherFolder", "ws",
     [](const fs::path& base) {
       fs::rename(base / "ws", base / "ws.real");
       fs::create_directory_symlink(base / "out", base / "ws");
     }},
    // The very folder, but reached through a link now.
    {"SwappedForALinkToItself", "ws",
     [](const fs::path& base) {
       fs::rename(base / "ws", base / "ws.real");
       fs::create_directory_symlink(base / "ws.real", base / "ws");
     }},
    {"FolderAboveSwappedForALink", "above/ws",
     [](const fs::path& base) {
       fs::rename(base / "above", base / "above.real");
       fs::create_directory_symlink(base / "above.real", base / "above");
     }},
    {"ReplacedByAnotherFolder", "ws",
     [](const fs::path& base) {
       fs::rename(base / "ws", base / "ws.old");
       fs::rename(base / "out", base / "ws");
     }},
    {"MovedAway", "ws", [](const fs::path& base) { fs::rename(base / "ws", base / "ws.moved"); }},
    {"Deleted", "ws", [](const fs::path& base) { fs::remove_all(base / "ws"); }},
};

// Reuses the rebuild fixture's helpers, with one RootChange as the parameter.
class RootChangeTest : public IndexRebuildTest, public ::testing::WithParamInterface<RootChange> {};

// The rebuild reads only the folder that was opened. When the root path no
// longer leads there without a link, it reads nothing, fails, and the
// stored index stays as it was: no text from elsewhere reaches it.
TEST_P(RootChangeTest, RebuildFailsAndKeepsTheStoredIndex) {
  // base is canonical, so the path that is opened holds no link of its own and only apply adds
  // one.
  const fs::path base = fs::canonical(folder_.path());
  const std::string opened = GetParam().opened;
  write(opened + "/a.md", "# A\n");
  write(opened + "/b.md", "# B\nsee [[a]]\n");
  // If a rebuild read "out", OUTSIDE-HEADING or the OUTSIDE-LINE context would show up in the
  // stored rows.
  write("out/a.md", "# OUTSIDE-HEADING\n");
  write("out/b.md", "# B\nOUTSIDE-LINE [[a]]\n");
  // Opens by full path because opened may be nested, as in "above/ws".
  auto info = open_workspace((base / opened).string(), state(), database());
  ASSERT_TRUE(info) << info.error().message;
  const std::string a = ids().at("a.md");
  const auto references = stored_references();
  // Only b.md's [[a]] is stored, with its own line as context.
  ASSERT_EQ(references.size(), 1u);
  ASSERT_EQ(references[0].context, "see [[a]]");

  GetParam().apply(base);
  const testing::CapturedAnswer answer = call("rebuild_knowledge_index");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, app_error("INDEX_ERROR", kWorkspaceRootChangedMessage));
  // The rows, the two headings and the backlink context all match what the open stored.
  EXPECT_EQ(stored_references(), references);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings WHERE title IN ('A', 'B')"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_headings"), 2);
  const testing::CapturedAnswer backlinks = call("get_document_backlinks", {{"documentId", a}});
  ASSERT_TRUE(backlinks.ok);
  ASSERT_EQ(backlinks.value.size(), 1u);
  EXPECT_EQ(backlinks.value[0]["context"], "see [[a]]");
}

// Each instance is named by its RootChange name.
INSTANTIATE_TEST_SUITE_P(IndexRebuild, RootChangeTest, ::testing::ValuesIn(kRootChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the folder is back where it was opened, the rebuild reads it again.
TEST_F(IndexRebuildTest, RebuildsAgainOnceTheFolderIsBack) {
  // The path carries no link, as in the parameterized cases above.
  const fs::path base = fs::canonical(folder_.path());
  write("ws/a.md", "# A\n");
  write("ws/b.md", "[[a]]\n");
  ASSERT_TRUE(open_workspace((base / "ws").string(), state(), database()));
  fs::rename(base / "ws", base / "ws.away");
  // While the folder is away, the rebuild gives the same root-changed error.
  EXPECT_EQ(rebuild_knowledge_index(state(), database()).error(),
            make_app_error(error_code::kIndexError, std::string(kWorkspaceRootChangedMessage)));
  fs::rename(base / "ws.away", base / "ws");
  // Back in place, the folder is read again: two documents and b.md's one link, resolved.
  EXPECT_EQ(rebuild(), (IndexStats{2, 1, 1, 0, 0}));
}

}  // namespace
}  // namespace orvane
