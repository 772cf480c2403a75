// The workspace commands through the dispatcher, as the page calls them.
// Assumes a case-sensitive file system.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/dispatcher.h"
#include "persistence/database_setup.h"
#include "test_support.h"
#include "workspace/workspace_commands.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::CapturedAnswer;
using orvane::testing::make_call;
using orvane::testing::TempDir;
namespace fs = std::filesystem;

// Each test gets a fresh WorkspaceState and database registered in states_, and a notes folder
// with two notes plus a README under node_modules that the tree leaves out.
class WorkspaceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    states_.manage(std::make_unique<WorkspaceState>());
    auto database = persistence::open_database(data_.path());
    ASSERT_TRUE(database) << database.error();
    states_.manage(std::move(*database));
    folder_.write("notes/a.md", "# A");
    folder_.write("notes/docs/b.md", "B");
    folder_.write("notes/node_modules/pkg/README.md", "dependency");
    root_ = fs::canonical(folder_.path() / "notes");
  }

  // Runs a command through dispatch_command as the page would; an absent answer fails the test and
  // yields a default CapturedAnswer so the test can go on.
  CapturedAnswer call(const std::string& command, json arguments) {
    std::optional<CapturedAnswer> answer;
    auto invoke = make_call(command, Payload(std::move(arguments)), answer);
    EXPECT_TRUE(dispatch_command(invoke, states_));
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(CapturedAnswer{});
  }
  json open(const fs::path& path) {
    auto answer = call("open_workspace", {{"path", path.native()}});
    EXPECT_TRUE(answer.ok) << answer.envelope;
    return answer.value;
  }
  CapturedAnswer read(const std::string& relative) { return call("read_markdown", {{"relativePath", relative}}); }
  static json error(std::string_view code, std::string_view message) {
    return {{"code", code}, {"message", message}};
  }
  // relativePath -> documentId of every file node; folders must carry null.
  static std::map<std::string, std::string> file_ids(const json& nodes) {
    std::map<std::string, std::string> ids;
    for (const auto& node : nodes) {
      if (node["kind"] == "directory") {
        EXPECT_TRUE(node["documentId"].is_null()) << node.dump();
        // Children's ids are merged into the same map, so nested files appear under their full
        // relativePath.
        for (const auto& [path, id] : file_ids(node["children"])) ids[path] = id;
      } else {
        ids[node["relativePath"]] = node["documentId"];
      }
    }
    return ids;
  }

  StateRegistry states_;
  TempDir data_;
  TempDir folder_;
  fs::path root_;
};

TEST_F(WorkspaceCommands, ReadMarkdownBeforeAnyOpenIsNotOpenWhateverThePath) {
  // Even the empty path gives WORKSPACE_NOT_OPEN, so the open check comes before path validation.
  for (const std::string& path : {std::string(), std::string("a.md"), std::string("../x.md")}) {
    const auto answer = read(path);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, error("WORKSPACE_NOT_OPEN", "尚未打开工作区"));
  }
}

TEST_F(WorkspaceCommands, OpenAnswersTheTreeWithIdsAndReadFindsTheSameIds) {
  const json info = open(root_);
  // The workspace id must be a lower-case version-4 UUID.
  const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(info["id"].get<std::string>(), uuid_v4));
  EXPECT_EQ(info["name"], "notes");
  EXPECT_EQ(info["path"], root_.native());
  // Two, not three: the README under node_modules is not counted.
  EXPECT_EQ(info["markdownCount"], 2);
  const auto ids = file_ids(info["files"]);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids.at("a.md"), ids.at("docs/b.md"));

  // Every spelling of the same file reads back one documentId and the normalised relativePath.
  for (const char* form : {"docs/b.md", "./docs/./b.md", "nosuch/../docs/b.md"}) {
    const auto answer = read(form);
    ASSERT_TRUE(answer.ok) << answer.envelope;
    EXPECT_EQ(answer.value["documentId"], ids.at("docs/b.md"));
    EXPECT_EQ(answer.value["relativePath"], "docs/b.md");
    EXPECT_EQ(answer.value["content"], "B");
  }
  EXPECT_EQ(read("").value, error("INVALID_PATH", "文档路径不能为空"));
}

TEST_F(WorkspaceCommands, AnEmptyFolderOpensAndBecomesCurrent) {
  fs::create_directories(folder_.path() / "empty" / "sub");
  const json info = open(folder_.path() / "empty");
  EXPECT_EQ(info["files"], json::array());
  EXPECT_EQ(info["markdownCount"], 0);
  EXPECT_EQ(read("a.md").value, error("FILE_NOT_FOUND", "Markdown 文件不存在"));
}

TEST_F(WorkspaceCommands, FilesWithoutAnActiveRowAreReadableButHaveNoIdentity) {
  open(root_);
  folder_.write("notes/later.md", "new");
  // A file added after the open has no row until the next open, and the README under node_modules
  // never gets one; both exist on disk but have no identity.
  EXPECT_EQ(read("later.md").value, error("DATABASE_ERROR", "document identity not found"));
  EXPECT_EQ(read("node_modules/pkg/README.md").value, error("DATABASE_ERROR", "document identity not found"));
  fs::remove(root_ / "a.md");
  // A removed file answers FILE_NOT_FOUND even though it had an id from the open.
  EXPECT_EQ(read("a.md").value, error("FILE_NOT_FOUND", "Markdown 文件不存在"));

  open(root_);  // the added file now has a row
  EXPECT_TRUE(read("later.md").ok);
}

TEST_F(WorkspaceCommands, IdsSurviveReopeningRenamingBackAndOtherPathsToTheFolder) {
  const json first = open(root_);
  const auto first_ids = file_ids(first["files"]);

  TempDir elsewhere;
  // Opening the same folder through a link gives the same workspace id and the same document ids.
  fs::create_symlink(root_, elsewhere.path() / "link");
  const json again = open(elsewhere.path() / "link");
  EXPECT_EQ(again["id"], first["id"]);
  EXPECT_EQ(file_ids(again["files"]), first_ids);

  fs::rename(root_ / "a.md", root_ / "renamed.md");
  const auto renamed = file_ids(open(root_)["files"]);
  // A renamed file gets a new id; renaming it back brings back the id it had under that path.
  EXPECT_NE(renamed.at("renamed.md"), first_ids.at("a.md"));
  fs::rename(root_ / "renamed.md", root_ / "a.md");
  const auto back = file_ids(open(root_)["files"]);
  EXPECT_EQ(back.at("a.md"), first_ids.at("a.md"));
  EXPECT_EQ(read("a.md").value["documentId"], first_ids.at("a.md"));
}

TEST_F(WorkspaceCommands, AFailedOpenLeavesThePreviousWorkspaceCurrent) {
  const json first = open(root_);
  // Neither a missing path nor a file path replaces the workspace opened first.
  const auto missing = call("open_workspace", {{"path", (folder_.path() / "missing").native()}});
  EXPECT_EQ(missing.value, error("WORKSPACE_NOT_FOUND", "无法访问所选工作区"));
  const auto file = call("open_workspace", {{"path", (root_ / "a.md").native()}});
  EXPECT_EQ(file.value, error("INVALID_WORKSPACE", "所选路径不是文件夹"));
  const auto answer = read("a.md");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["documentId"], file_ids(first["files"]).at("a.md"));
}

TEST_F(WorkspaceCommands, AFailedOpenBeforeAnyOpenLeavesNoneCurrent) {
  call("open_workspace", {{"path", ""}});
  EXPECT_EQ(read("a.md").value, error("WORKSPACE_NOT_OPEN", "尚未打开工作区"));
}

TEST_F(WorkspaceCommands, DatabaseFailuresAreDatabaseErrorsWithTheirText) {
  const json first = open(root_);
  auto* database = states_.try_get<persistence::Database>();
  try {
    // Throwing while the lock is held poisons the database mutex, and every later database use
    // then fails with that text.
    auto lock = persistence::lock_database(*database);
    throw 1;
  } catch (int) {
  }
  const auto reopen = call("open_workspace", {{"path", root_.native()}});
  EXPECT_EQ(reopen.value, error("DATABASE_ERROR", "database mutex poisoned"));
  EXPECT_EQ(read("a.md").value, error("DATABASE_ERROR", "database mutex poisoned"));
  // The folder opened before is still the current one.
  EXPECT_EQ(read("missing.md").value, error("FILE_NOT_FOUND", "Markdown 文件不存在"));
}

TEST(WorkspaceWalks, CollectInTreeOrderAndAssignToFilesOnly) {
  // Fields in order, as the checks below bear out: document id, name, relative path, kind, size,
  // modified time, children.
  FileNode b{std::nullopt, "b.md", "d/b.md", FileKind::kFile, 7, std::nullopt, {}};
  FileNode folder{"stale", "d", "d", FileKind::kDirectory, std::nullopt, std::nullopt, {b}};
  FileNode a{"stale", "a.md", "a.md", FileKind::kFile, std::nullopt, 5, {}};
  std::vector<FileNode> nodes{folder, a};
  std::vector<persistence::ScannedFile> files;
  // Files are collected depth first, a folder's contents before its next sibling, so d/b.md
  // precedes a.md; a missing size becomes 0 while a missing time stays empty.
  collect_scanned_files(nodes, files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].relative_path, "d/b.md");
  EXPECT_EQ(files[0].size, 7u);
  EXPECT_EQ(files[0].modified_at, std::nullopt);
  EXPECT_EQ(files[1].relative_path, "a.md");
  EXPECT_EQ(files[1].size, 0u);
  EXPECT_EQ(files[1].modified_at, 5u);

  persistence::WorkspaceSync sync{"w", {{"d/b.md", "id-b"}}};
  // Ids are set only on files listed in sync; folders and unlisted files are cleared, dropping
  // "stale".
  assign_document_ids(nodes, sync);
  EXPECT_EQ(nodes[0].document_id, std::nullopt);
  EXPECT_EQ(nodes[0].children[0].document_id, "id-b");
  EXPECT_EQ(nodes[1].document_id, std::nullopt);  // an earlier value is dropped
}

}  // namespace
}  // namespace orvane
