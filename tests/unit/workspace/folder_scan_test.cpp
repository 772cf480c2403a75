// The scan tests assume a case-sensitive file system (as /tmp is on Linux).
#include "workspace/folder_scan.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "core/json_writer.h"
#include "test_support.h"

namespace orvane {
namespace {

using orvane::testing::TempDir;
namespace fs = std::filesystem;

// Every relative path of the tree, depth first in tree order; folders end in '/'.
void flatten(const std::vector<FileNode>& nodes, std::vector<std::string>& out) {
  for (const FileNode& node : nodes) {
    out.push_back(node.relative_path + (node.kind == FileKind::kDirectory ? "/" : ""));
    flatten(node.children, out);
  }
}

std::vector<std::string> tree_of(const OpenedFolder& opened) {
  std::vector<std::string> out;
  flatten(opened.info.files, out);
  return out;
}

// On failure this records a non-fatal failure and returns an empty OpenedFolder, so the test goes
// on and its later expectations fail instead of reading a missing value.
OpenedFolder open_ok(const fs::path& path) {
  auto opened = open_workspace_dir(path.native());
  EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
  return opened ? std::move(*opened) : OpenedFolder{};
}

class FolderScan : public ::testing::Test {
 protected:
  // canonical resolves any symbolic links in the temporary path, to match the canonical root the
  // scan reports.
  fs::path root() const { return fs::canonical(temp_.path()); }
  void write(const std::string& relative, const std::string& content = "x") const { temp_.write(relative, content); }
  TempDir temp_;
};

TEST_F(FolderScan, SkipsNamesAtEveryDepthAndKeepsLookAlikes) {
  for (const char* path : {".git/a.md", "sub/.git/a.md", "node_modules/pkg/README.md", "sub/node_modules/a.md",
                           ".DS_Store", "sub/.~lock.a.md#", ".~tmp.md", "sub/deep/.~x.md", ".github/a.md",
                           ".GIT/a.md", "Node_Modules/a.md", ".obsidian/a.md", "~$a.md", "sub/deep/ok.md"}) {
    write(path);
  }
  const auto opened = open_ok(temp_.path());
  // Dropped: .git and node_modules in exact case at any depth, .DS_Store, and names starting with
  // .~; kept: other-cased look-alikes, .github, .obsidian and names starting with ~$. The six kept
  // .md files make the count 6, and sub appears only because sub/deep/ok.md survives.
  EXPECT_EQ(tree_of(opened),
            (std::vector<std::string>{".GIT/", ".GIT/a.md", ".github/", ".github/a.md", ".obsidian/", ".obsidian/a.md", "Node_Modules/", "Node_Modules/a.md", "sub/",
                                      "sub/deep/", "sub/deep/ok.md", "~$a.md"}));
  EXPECT_EQ(opened.info.markdown_count, 6u);
}

TEST_F(FolderScan, FoldersWithoutMarkdownArePrunedAndMdFoldersAreFolders) {
  write("empty/notes.txt");
  write("empty/deeper/a.markdown");
  write("x.md/inner.txt");
  write("y.md/inner.md");
  write("a.mdx");
  write("a.md.txt");
  write(".md");
  write("README.MD");
  const auto opened = open_ok(temp_.path());
  // empty/ holds no .md file at any depth and is pruned; x.md is a folder with no Markdown inside
  // and is pruned too; y.md stays for inner.md; README.MD counts in any case, .md does not, and
  // folders still sort first.
  EXPECT_EQ(tree_of(opened), (std::vector<std::string>{"y.md/", "y.md/inner.md", "README.MD"}));
  EXPECT_EQ(opened.info.markdown_count, 2u);
}

TEST_F(FolderScan, AFolderWithoutMarkdownOpensEmpty) {
  write("a/b/notes.txt");
  const auto opened = open_ok(temp_.path());
  EXPECT_TRUE(opened.info.files.empty());
  EXPECT_EQ(opened.info.markdown_count, 0u);
  // An empty tree serialises as [] rather than null.
  EXPECT_EQ(to_json_text(opened.info.files), "[]");
}

TEST_F(FolderScan, SortsFoldersFirstThenByLowerCaseKey) {
  for (const char* path : {"B.md", "a.md", "Zeta/z.md", "docs/d.md", "é.md", "ΟΔΟΣ.md", "readme.md", "README.md"}) {
    write(path);
  }
  const auto opened = open_ok(temp_.path());
  // Equal keys come out in raw byte order of the names ('R' < 'r').
  EXPECT_EQ(tree_of(opened), (std::vector<std::string>{"docs/", "docs/d.md", "Zeta/", "Zeta/z.md", "a.md", "B.md",
                                                        "README.md", "readme.md", "é.md", "ΟΔΟΣ.md"}));
}

TEST_F(FolderScan, SymbolicLinksAreSkippedAndNeverFollowed) {
  TempDir outside;
  outside.write("secret.md", "s");
  write("real/a.md");
  fs::create_symlink(temp_.path() / "real" / "a.md", temp_.path() / "link.md");
  fs::create_symlink(temp_.path() / "real", temp_.path() / "linked-folder");
  fs::create_symlink(outside.path(), temp_.path() / "outside");
  fs::create_symlink("nowhere.md", temp_.path() / "dangling.md");
  // File links, folder links, a link leading out of the root and a dangling link are all left out,
  // so real/a.md appears once, under its real path.
  const auto opened = open_ok(temp_.path());
  EXPECT_EQ(tree_of(opened), (std::vector<std::string>{"real/", "real/a.md"}));
}

TEST_F(FolderScan, OnlyRegularFilesAreDocuments) {
  write("a.md");
  // A FIFO and a bound UNIX socket both carry the .md extension but are not regular files, so
  // neither may be listed.
  ASSERT_EQ(mkfifo((temp_.path() / "pipe.md").c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (temp_.path() / "socket.md").native();
  // Strictly less, because the terminating zero comes from the zero-initialised address and
  // std::copy does not write one.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const auto opened = open_ok(temp_.path());
  // The socket stays bound until after the scan, so socket.md exists while the folder is listed.
  close(listener);
  EXPECT_EQ(tree_of(opened), (std::vector<std::string>{"a.md"}));
}

TEST_F(FolderScan, FileNodesCarrySizeAndTimes) {
  write("a.md", "hello");
  write("old.md");
  write("epoch.md");
  // UTIME_OMIT leaves the access time alone, and the modification time is set to 100 seconds
  // before the epoch, which must come out absent.
  const timespec before_1970[2] = {{0, UTIME_OMIT}, {-100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (temp_.path() / "old.md").c_str(), before_1970, 0), 0);
  // 0.999 seconds after the epoch truncates to 0, which must still be present and not absent.
  const timespec at_epoch[2] = {{0, UTIME_OMIT}, {0, 999'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (temp_.path() / "epoch.md").c_str(), at_epoch, 0), 0);
  const auto opened = open_ok(temp_.path());
  // The files sort as a.md, epoch.md, old.md by lower-case bytes, which fixes the indices used
  // below.
  ASSERT_EQ(opened.info.files.size(), 3u);
  const FileNode& a = opened.info.files[0];
  EXPECT_EQ(a.size, 5u);
  EXPECT_TRUE(a.modified_at);
  EXPECT_FALSE(a.document_id);
  EXPECT_EQ(opened.info.files[1].name, "epoch.md");
  EXPECT_EQ(opened.info.files[1].modified_at, 0u);
  EXPECT_EQ(opened.info.files[2].name, "old.md");
  EXPECT_EQ(opened.info.files[2].modified_at, std::nullopt);
}

TEST_F(FolderScan, RootIsCanonicalAndNamedAfterItsLastComponent) {
  write("notes/a.md");
  TempDir elsewhere;
  fs::create_symlink(temp_.path() / "notes", elsewhere.path() / "via-link");
  // Opening through a link with a trailing . must resolve to the canonical real folder, whose last
  // component becomes the name; the id is left empty.
  const auto opened = open_ok(elsewhere.path() / "via-link" / ".");
  EXPECT_EQ(opened.root, root() / "notes");
  EXPECT_EQ(opened.info.path, (root() / "notes").native());
  EXPECT_EQ(opened.info.name, "notes");
  EXPECT_TRUE(opened.info.id.empty());

  const fs::path previous = fs::current_path();
  // A relative path is resolved against the current directory at the time of the call, so the
  // directory is restored before any ASSERT could return early and leave it changed.
  fs::current_path(temp_.path());
  auto relative = open_workspace_dir("notes");
  fs::current_path(previous);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->root, root() / "notes");
}

// A name that is not UTF-8 has no text that could open it again, and two of
// them could take one path: such files and folders are left out like links.
TEST_F(FolderScan, NamesThatAreNotUtf8AreLeftOut) {
  for (const char* path : {"bad\xff.md", "bad\xfe.md", "ok.md", "folder\xff/inside.md", "sub/ok\xc3\xa9.md",
                           "sub/half\xc3.md"}) {
    write(path);
  }
  const auto whole = open_ok(temp_.path());
  // A dropped folder takes its contents with it, and a name cut short in the middle of a
  // multi-byte sequence is dropped too; only the two remaining files count.
  EXPECT_EQ(tree_of(whole), (std::vector<std::string>{"sub/", "sub/ok\xC3\xA9.md", "ok.md"}));
  EXPECT_EQ(whole.info.markdown_count, 2u);

  // The chosen folder itself may have such a name: it opens under the
  // fallback name, and only its entries follow the rule.
  write("folder\xff/fine.md");
  // Opened directly, the ill-named folder reports its path with the bad byte replaced, while its
  // valid entries fine.md and inside.md are listed.
  const auto opened = open_ok(temp_.path() / "folder\xff");
  EXPECT_EQ(opened.info.name, "Markdown Workspace");
  EXPECT_EQ(opened.info.path, root().native() + "/folder\xEF\xBF\xBD");
  EXPECT_EQ(tree_of(opened), (std::vector<std::string>{"fine.md", "inside.md"}));
}

struct OpenFailure {
  const char* name;
  std::string path;  // relative to the temporary folder unless absolute
  std::string_view code;
  const char* message;
};

class FolderScanFails : public FolderScan, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(FolderScanFails, WithTheFixedMessage) {
  write("a.md");
  write("folder/b.md");
  const OpenFailure& c = GetParam();
  // Empty paths, absolute paths and paths starting with NUL are passed as given; any other path is
  // joined to the temporary folder.
  const std::string path =
      c.path.empty() || c.path[0] == '/' || c.path[0] == '\0' ? c.path : (temp_.path() / c.path).native();
  auto opened = open_workspace_dir(path);
  ASSERT_FALSE(opened);
  // Code and exact message are compared together as one AppError.
  EXPECT_EQ(opened.error(), (AppError{c.code, c.message}));
}

// A missing path, an empty path and a path with an embedded NUL all report the workspace as not
// found; a regular file, at the top or nested, is rejected as not a folder.
INSTANTIATE_TEST_SUITE_P(
    , FolderScanFails,
    ::testing::Values(
        OpenFailure{"Missing", "missing", error_code::kWorkspaceNotFound, "无法访问所选工作区"},
        OpenFailure{"Empty", "", error_code::kWorkspaceNotFound, "无法访问所选工作区"},
        OpenFailure{"NulInside", std::string("/tmp\0/x", 7), error_code::kWorkspaceNotFound, "无法访问所选工作区"},
        OpenFailure{"MarkdownFile", "a.md", error_code::kInvalidWorkspace, "所选路径不是文件夹"},
        OpenFailure{"NestedFile", "folder/b.md", error_code::kInvalidWorkspace, "所选路径不是文件夹"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `open_workspace_dir` in a child without root's power to read any
// folder, and returns the error code it saw ("" for success).
std::string open_as_unprivileged_user(const fs::path& path) {
  // The lambda turns the outcome into text so it can travel back from the child process; success
  // comes back as ok, and failure as the error code.
  return testing::run_as_unprivileged_user([&] {
    auto opened = open_workspace_dir(path.native());
    return opened ? std::string("ok") : std::string(opened.error().code);
  });
}

TEST_F(FolderScan, OneUnlistableSubfolderFailsTheWholeOpen) {
  write("readable/a.md");
  write("readable/locked/deeper/b.md");
  // Opening the root and readable to everyone lets the unprivileged child reach them, and the
  // first open shows the tree can be read before anything is locked.
  fs::permissions(temp_.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(temp_.path() / "readable", fs::perms::all, fs::perm_options::add);
  EXPECT_EQ(open_as_unprivileged_user(temp_.path()), "ok");
  // Others may pass through locked but not list it; that alone makes the whole open fail, even
  // though readable/a.md could be read.
  fs::permissions(temp_.path() / "readable" / "locked", fs::perms::owner_all | fs::perms::others_exec);
  // Traversable but not listable: the child cannot read its entries.
  EXPECT_EQ(open_as_unprivileged_user(temp_.path()), "PERMISSION_DENIED");
  // With no access for others at all, the child cannot even enter locked, and the open fails the
  // same way.
  fs::permissions(temp_.path() / "readable" / "locked", fs::perms::owner_all);
  EXPECT_EQ(open_as_unprivileged_user(temp_.path()), "PERMISSION_DENIED");
}

TEST_F(FolderScan, TheChosenFolderIsExemptFromNameRulesButMustBeListable) {
  write(".git/a.md");
  write("node_modules/b.md");
  // The chosen folder itself is never subject to the name rules.
  EXPECT_EQ(tree_of(open_ok(temp_.path() / ".git")), (std::vector<std::string>{"a.md"}));
  EXPECT_EQ(tree_of(open_ok(temp_.path() / "node_modules")), (std::vector<std::string>{"b.md"}));
  fs::permissions(temp_.path(), fs::perms::all, fs::perm_options::add);
  // The chosen folder is exempt from the name rules but not from listing: a folder fully closed to
  // others and one others can only pass through both fail with PERMISSION_DENIED.
  fs::permissions(temp_.path() / ".git", fs::perms::owner_all);
  EXPECT_EQ(open_as_unprivileged_user(temp_.path() / ".git"), "PERMISSION_DENIED");
  fs::permissions(temp_.path() / "node_modules", fs::perms::owner_all | fs::perms::others_exec);
  EXPECT_EQ(open_as_unprivileged_user(temp_.path() / "node_modules"), "PERMISSION_DENIED");
}

// A reader that fails with EIO after two names of the folder "broken", as a
// failing disk would.
struct dirent* reader_breaking_after_two(DIR* listing) {
  // Static so the count carries across calls; it resets on any read from another folder, and the
  // dot entries are not counted, so only the third real name read in a row from broken fails.
  static int read_from_broken = 0;
  struct dirent* entry = ::readdir(listing);
  if (!entry) return nullptr;
  char link[64];
  char folder[4096] = {};
  // The reader gets only the DIR handle, so the folder behind it is found through the /proc link
  // of its descriptor.
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(listing));
  const std::string_view name = entry->d_name;
  if (name == "." || name == "..") return entry;
  // readlink does not terminate its output, so the buffer starts zeroed and one byte is kept free.
  if (readlink(link, folder, sizeof folder - 1) > 0 && fs::path(folder).filename() == "broken") {
    if (++read_from_broken > 2) {
      // errno is set before returning null so that the caller can tell a failed read from the end
      // of the listing.
      errno = EIO;
      return nullptr;
    }
  } else {
    read_from_broken = 0;
  }
  return entry;
}

TEST_F(FolderScan, AListingThatBreaksOffKeepsWhatItListedAndTheOpenSucceeds) {
  for (int i = 0; i < 6; ++i) write("broken/n" + std::to_string(i) + ".md");
  write("whole/a.md");
  write("whole/b.md");
  // The previous reader is put back straight after the call, so later tests use the real reader.
  const DirectoryReader previous = set_directory_reader_for_testing(reader_breaking_after_two);
  auto opened = open_workspace_dir(temp_.path().native());
  set_directory_reader_for_testing(previous);
  ASSERT_TRUE(opened);
  // Two names of "broken" were listed before the failure; "whole" is complete.
  ASSERT_EQ(opened->info.files.size(), 2u);
  EXPECT_EQ(opened->info.files[0].name, "broken");
  EXPECT_EQ(opened->info.files[0].children.size(), 2u);
  EXPECT_EQ(opened->info.files[1].children.size(), 2u);
  // Only the files that reached the tree are counted: two from the cut-off listing of broken and
  // two from whole.
  EXPECT_EQ(opened->info.markdown_count, 4u);
}

// A reader that moves the folder "a/b" to "elsewhere/b" while it is being
// listed, so that ".." of the listed folder is no longer "a".
bool moved = false;
struct dirent* reader_moving_the_listed_folder(DIR* listing) {
  struct dirent* entry = ::readdir(listing);
  char link[64];
  char folder[4096] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(listing));
  // moved limits the rename to the first read from b; it moves b from under a into elsewhere,
  // which sits beside a under the temporary root.
  if (!moved && readlink(link, folder, sizeof folder - 1) > 0 && fs::path(folder).filename() == "b") {
    moved = true;
    const fs::path from(folder);
    fs::rename(from, from.parent_path().parent_path() / "elsewhere" / "b");
  }
  return entry;
}

TEST_F(FolderScan, AFolderMovedWhileScannedIsLeftByTheWayItWasReached) {
  write("a/b/x.md");
  write("a/c/w.md");
  write("a/y.md");
  write("elsewhere/c/other.md");
  write("elsewhere/z.md");
  // Reset because moved is a global shared with the reader, and an earlier run may have left it
  // set.
  moved = false;
  const DirectoryReader previous = set_directory_reader_for_testing(reader_moving_the_listed_folder);
  auto opened = open_workspace_dir(temp_.path().native());
  set_directory_reader_for_testing(previous);
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_TRUE(moved);
  // "a" is found again from the root, not through "..", so its next
  // subfolder is its own "c"; "elsewhere" is listed as it is when its turn
  // comes.
  EXPECT_EQ(tree_of(*opened),
            (std::vector<std::string>{"a/", "a/b/", "a/b/x.md", "a/c/", "a/c/w.md", "a/y.md", "elsewhere/",
                                      "elsewhere/b/", "elsewhere/b/x.md", "elsewhere/c/", "elsewhere/c/other.md",
                                      "elsewhere/z.md"}));
}

TEST_F(FolderScan, DeepNestingNeedsNoDeepStack) {
  std::string deep;
  for (int level = 0; level < 1000; ++level) deep += "d/";
  write(deep + "bottom.md");
  const auto opened = open_ok(temp_.path());
  EXPECT_EQ(opened.info.markdown_count, 1u);
  const FileNode* node = &opened.info.files.at(0);
  // Walking down children[0] shows that every level was kept, not only that one file was counted.
  int depth = 0;
  while (!node->children.empty()) {
    node = &node->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, 1000);
  EXPECT_EQ(node->relative_path, deep + "bottom.md");
}

// Opens `path` in a child that may hold at most 32 descriptors, and returns
// the number of Markdown files found or the error code.
std::string count_in_child_with_few_descriptors(const fs::path& path) {
  return testing::run_in_child(
      [] {
        // This lambda runs in the child before the scan, so the 32-descriptor limit holds for the
        // whole open.
        const rlimit few{32, 32};
        return setrlimit(RLIMIT_NOFILE, &few) == 0;
      },
      [&] {
        auto opened = open_workspace_dir(path.native());
        return opened ? std::to_string(opened->info.markdown_count) : std::string(opened.error().code);
      });
}

struct DeepShape {
  const char* name;
  std::size_t levels;
  std::size_t name_length;
};

class FolderScanBeyondPathMax : public FolderScan, public ::testing::WithParamInterface<DeepShape> {};

// Every folder is opened from its parent, so no path the system would have
// to take whole (at most PATH_MAX, 4,096 bytes) is ever formed.
TEST_P(FolderScanBeyondPathMax, OpensAndListsTheDeepestNote) {
  const DeepShape& shape = GetParam();
  write("top.md");
  std::vector<std::string> names;
  for (std::size_t level = 0; level < shape.levels; ++level) {
    // Each name is name_length bytes ending in d, with the letter changing by level; 3000 names of
    // one byte plus their slashes make 6000 bytes, and 21 names of 202 bytes make 21 × 203 = 4263,
    // both above 4096.
    names.push_back(std::string(shape.name_length - 1, 'a' + static_cast<char>(level % 26)) + "d");
  }
  testing::DeepChain chain(temp_.path(), names, "bottom.md", "# Bottom");
  ASSERT_TRUE(chain.made());
  ASSERT_GT(chain.relative_file().size(), 4096u);

  const auto opened = open_ok(temp_.path());
  EXPECT_EQ(opened.info.markdown_count, 2u);
  ASSERT_EQ(opened.info.files.size(), 2u);
  const FileNode* node = &opened.info.files[0];
  std::size_t depth = 1;
  while (!node->children.empty()) {
    node = &node->children[0];
    ++depth;
  }
  // The levels of folders plus the file give levels + 1 nodes along the first branch; the chain's
  // folder comes first because folders sort before top.md.
  EXPECT_EQ(depth, shape.levels + 1);
  EXPECT_EQ(node->kind, FileKind::kFile);
  EXPECT_EQ(node->relative_path, chain.relative_file());
  EXPECT_EQ(opened.info.files[1].relative_path, "top.md");

  // The scan holds a fixed number of descriptors however deep it goes.
  EXPECT_EQ(count_in_child_with_few_descriptors(temp_.path()), "2");
}

// One shape reaches past PATH_MAX with many one-byte names, the other with a few long ones, and
// each name stays within the usual 255-byte limit for a single name.
INSTANTIATE_TEST_SUITE_P(, FolderScanBeyondPathMax,
                         ::testing::Values(DeepShape{"ThreeThousandOneLetterFolders", 3000, 1},
                                           DeepShape{"TwentyOneLongNames", 21, 202}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
