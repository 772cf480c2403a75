// These tests assume a case-sensitive file system (as /tmp is on Linux).
#include "workspace/markdown_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "core/json_writer.h"
#include "test_support.h"
#include "workspace/safe_open.h"

namespace orvane {
namespace {

using orvane::testing::TempDir;
namespace fs = std::filesystem;

// SetUp lays out a notes tree with decoys beside the real notes: a text file, a bare ".md", an
// upper-case twin, a folder whose name ends in .md, a name holding a backslash, and two folders
// outside the root, one of whose names starts with the root's name.
class MarkdownFile : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.write("notes/a.md", "# A\n");
    temp_.write("notes/docs/b.md", "b");
    temp_.write("notes/a.txt", "text");
    temp_.write("notes/.md", "hidden");
    temp_.write("notes/A.MD", "upper");
    temp_.write("notes/x.md/inside.md", "in a folder named x.md");
    temp_.write("notes/a\\b.md", "backslash");
    temp_.write("other/a.md", "outside");
    temp_.write("notes-sibling/a.md", "sibling");
    // root_ is the resolved absolute form of notes, and every read in these tests is made against
    // it.
    root_ = fs::canonical(temp_.path() / "notes");
  }
  CommandResult<MarkdownDocument> read(std::string_view relative) const { return read_markdown_file(root_, relative); }
  TempDir temp_;
  fs::path root_;
};

// One row of the rules table: a read of relative and the error it must give, or on success the
// relativePath it must report.
struct ReadCase {
  const char* name;
  std::string relative;
  std::string_view code;  // empty: read succeeds
  std::string expected;   // the message, or the relativePath read
};

class MarkdownFileRules : public MarkdownFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MarkdownFileRules, AnswerInTheirOrder) {
  const ReadCase& c = GetParam();
  auto document = read(c.relative);
  // An empty code marks a case that must succeed.
  if (c.code.empty()) {
    ASSERT_TRUE(document) << document.error().message;
    EXPECT_EQ(document->relative_path, c.expected);
  } else {
    ASSERT_FALSE(document) << document->relative_path;
    EXPECT_EQ(document.error(), (AppError{c.code, c.expected}));
  }
}

// Messages shared by several rows below.
const std::string kNotFound = "Markdown 文件不存在";
const std::string kOutside = "拒绝访问工作区以外的路径";
const std::string kNotDocument = "只能读取工作区内的 Markdown 文件";

// The rows fix which rule answers first. A blank path, Unicode spaces included, is refused before
// anything else. A path that names nothing is not found even when it lies outside, as
// OutsideMissing shows. An existing path outside the root is refused before its kind is judged,
// and only then must the target be a .md file. Dot and dot-dot are resolved by name before lookup,
// so "nosuch/../a.md" reads a.md, while a backslash or an embedded NUL stays part of the name.
INSTANTIATE_TEST_SUITE_P(
    , MarkdownFileRules,
    ::testing::Values(
        ReadCase{"Empty", "", error_code::kInvalidPath, "文档路径不能为空"},
        ReadCase{"SpacesAndTabs", " \t ", error_code::kInvalidPath, "文档路径不能为空"},
        ReadCase{"UnicodeWhiteSpace", "\u3000\u00A0\u2028", error_code::kInvalidPath, "文档路径不能为空"},
        ReadCase{"LeadingSpaceIsKept", " a.md", error_code::kFileNotFound, kNotFound},
        ReadCase{"Plain", "a.md", "", "a.md"},
        ReadCase{"Nested", "docs/b.md", "", "docs/b.md"},
        ReadCase{"DotComponents", "./docs/./b.md", "", "docs/b.md"},
        ReadCase{"DotDotAfterMissingFolder", "nosuch/../a.md", "", "a.md"},
        ReadCase{"DoubledSeparators", "docs//b.md", "", "docs/b.md"},
        ReadCase{"UpperCaseExtension", "A.MD", "", "A.MD"},
        ReadCase{"BackslashIsANameCharacter", "a\\b.md", "", "a\\b.md"},
        ReadCase{"BackslashDoesNotSeparate", "docs\\b.md", error_code::kFileNotFound, kNotFound},
        ReadCase{"OtherCaseIsAnotherFile", "DOCS/B.md", error_code::kFileNotFound, kNotFound},
        ReadCase{"Missing", "missing.md", error_code::kFileNotFound, kNotFound},
        ReadCase{"NulInside", std::string("a.md\0.txt", 9), error_code::kFileNotFound, kNotFound},
        ReadCase{"OutsideExisting", "../other/a.md", error_code::kPathOutsideWorkspace, kOutside},
        ReadCase{"OutsideMissing", "../other/none.md", error_code::kFileNotFound, kNotFound},
        ReadCase{"SiblingWithRootPrefix", "../notes-sibling/a.md", error_code::kPathOutsideWorkspace, kOutside},
        ReadCase{"ManyDotDotsStopAtSlash", "../../../../../../../../etc/passwd", error_code::kPathOutsideWorkspace,
                 kOutside},
        ReadCase{"OutsideNotMarkdownIsOutsideFirst", "../other", error_code::kPathOutsideWorkspace, kOutside},
        ReadCase{"Text", "a.txt", error_code::kInvalidDocument, kNotDocument},
        ReadCase{"OnlyExtension", ".md", error_code::kInvalidDocument, kNotDocument},
        ReadCase{"FolderNamedMd", "x.md", error_code::kInvalidDocument, kNotDocument},
        ReadCase{"FileInFolderNamedMd", "x.md/inside.md", "", "x.md/inside.md"},
        ReadCase{"TheRootItself", ".", error_code::kInvalidDocument, kNotDocument}),
    [](const auto& info) { return std::string(info.param.name); });

// An absolute path is accepted when it resolves inside the root and is reported relative to it;
// one that leads to the other folder is outside.
TEST_F(MarkdownFile, AbsolutePathsAreJudgedByWhereTheyLead) {
  auto inside = read((root_ / "docs" / "b.md").native());
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->relative_path, "docs/b.md");
  auto outside = read((temp_.path() / "other" / "a.md").native());
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().code, error_code::kPathOutsideWorkspace);
}

TEST_F(MarkdownFile, DocumentCarriesContentAsStoredAndItsMetadata) {
  const std::string content = "\xEF\xBB\xBF# Title\r\nline\n";
  temp_.write("notes/bom.md", content);
  // Access time is left alone and modification time is set to 1,600,000,000 s plus 0.7 s; the
  // document reports whole seconds, 1600000000.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 700'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "bom.md").c_str(), times, 0), 0);
  auto document = read("bom.md");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->content, content);
  EXPECT_EQ(document->size, content.size());
  EXPECT_EQ(document->modified_at, 1'600'000'000u);
  EXPECT_EQ(document->name, "bom.md");
  // The reader leaves documentId empty; the caller fills it, which the JSON below shows with "d".
  EXPECT_TRUE(document->document_id.empty());
  document->document_id = "d";
  // size 17 counts the stored bytes: three leading bytes, "# Title" (7), CR LF (2), "line" (4) and
  // LF (1), with no line endings converted.
  EXPECT_EQ(to_json_text(*document), R"({"documentId":"d","relativePath":"bom.md","name":"bom.md","content":")"
                                     "\xEF\xBB\xBF# Title\\r\\nline\\n"
                                     R"(","size":17,"modifiedAt":1600000000})");
}

TEST_F(MarkdownFile, EmptyFileAndFileBefore1970) {
  temp_.write("notes/empty.md", "");
  // A modification time ten seconds before the epoch has no unsigned value, so modifiedAt comes
  // back empty and serialises as null.
  const timespec times[2] = {{0, UTIME_OMIT}, {-10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "empty.md").c_str(), times, 0), 0);
  auto document = read("empty.md");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->content, "");
  EXPECT_EQ(document->size, 0u);
  EXPECT_EQ(document->modified_at, std::nullopt);
  EXPECT_TRUE(to_json_text(*document).ends_with(R"(,"modifiedAt":null})"));
}

TEST_F(MarkdownFile, SizeLimitIsInclusive) {
  {
    std::ofstream out(root_ / "limit.md", std::ios::binary);
    // Exactly kMarkdownDisplayLimit bytes, 20,971,520 (20 × 1,048,576), is still read; the one
    // byte appended below makes it too large.
    out << std::string(kMarkdownDisplayLimit, 'a');
  }
  auto at_limit = read("limit.md");
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->content.size(), 20'971'520u);
  {
    std::ofstream out(root_ / "limit.md", std::ios::binary | std::ios::app);
    out << 'a';
  }
  auto over = read("limit.md");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), (AppError{error_code::kFileTooLarge, "Markdown 文件超过 20 MB 限制"}));
}

TEST_F(MarkdownFile, AFileThatGrewIsReadNoFurtherThanOneByteOverTheLimit) {
  temp_.write("notes/grown.md", std::string(1000, 'g'));
  FileDescriptor fd(::open((root_ / "grown.md").c_str(), O_RDONLY | O_CLOEXEC));
  // Its size was 10 when checked; it is 1,000 bytes now.
  auto content = read_at_most(fd.get(), 10, 10);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->size(), 11u);
}

TEST_F(MarkdownFile, InvalidUtf8IsAnEncodingError) {
  const AppError invalid{error_code::kInvalidEncoding, "文件不是有效的 UTF-8 文本"};
  // Each of these byte strings fails UTF-8 validation, so each read gives the same encoding error.
  for (const std::string& bytes : {std::string("abc\xff"), std::string("\xFF\xFE#\0 \0", 6),
                                   std::string("\xED\xA0\x80"), std::string("\xC3")}) {
    temp_.write("notes/bad.md", bytes);
    auto document = read("bad.md");
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error(), invalid);
  }
  // A NUL byte is valid UTF-8 and is returned as stored.
  temp_.write("notes/nul.md", std::string("a\0b", 3));
  EXPECT_EQ(read("nul.md")->content, std::string("a\0b", 3));
}

// Reads `relative` in a child that has dropped root's power to read any
// file, and returns the error code it saw ("ok" for success).
std::string read_as_unprivileged_user(const fs::path& root, const std::string& relative) {
  // The lambda's result string is what this function returns.
  return testing::run_as_unprivileged_user([&] {
    auto document = read_markdown_file(root, relative);
    return document ? std::string("ok") : std::string(document.error().code);
  });
}

TEST_F(MarkdownFile, AnUnreadableFileIsAnEncodingErrorAfterTheSizeCheck) {
  for (const fs::path& folder : {temp_.path(), root_}) {
    // Both folders gain every permission bit so the unprivileged user can reach the notes; only
    // the files' own modes are narrowed below.
    fs::permissions(folder, fs::perms::all, fs::perm_options::add);
  }
  EXPECT_EQ(read_as_unprivileged_user(root_, "a.md"), "ok");
  // With owner-only read and write, the other user can still stat the file but cannot read it, and
  // that failed read is reported as INVALID_ENCODING.
  fs::permissions(root_ / "a.md", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_as_unprivileged_user(root_, "a.md"), "INVALID_ENCODING");
  // Metadata needs no read access, so a large unreadable file is too large first.
  {
    std::ofstream out(root_ / "big.md", std::ios::binary);
    // Seeking to the limit and writing one byte gives a file of limit + 1 bytes, one over.
    out.seekp(static_cast<std::streamoff>(kMarkdownDisplayLimit));
    out << 'x';
  }
  fs::permissions(root_ / "big.md", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_as_unprivileged_user(root_, "big.md"), "FILE_TOO_LARGE");
}

// Each link is judged by what it points to: the reported path and name are the target's,
// containment is checked on the resolved path, and the .md test applies to the target, so
// to-text.md is refused while to-a.txt reads a.md.
TEST_F(MarkdownFile, LinksAreJudgedByTheirTarget) {
  fs::create_symlink(root_ / "docs" / "b.md", root_ / "to-b.md");
  fs::create_symlink(temp_.path() / "other" / "a.md", root_ / "to-outside.md");
  fs::create_symlink(root_ / "a.txt", root_ / "to-text.md");
  fs::create_symlink(root_ / "a.md", root_ / "to-a.txt");
  fs::create_symlink(temp_.path() / "other", root_ / "outside-folder");

  auto inside = read("to-b.md");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->relative_path, "docs/b.md");
  EXPECT_EQ(inside->name, "b.md");
  EXPECT_EQ(read("to-outside.md").error().code, error_code::kPathOutsideWorkspace);
  EXPECT_EQ(read("outside-folder/a.md").error().code, error_code::kPathOutsideWorkspace);
  EXPECT_EQ(read("to-text.md").error().code, error_code::kInvalidDocument);
  EXPECT_EQ(read("to-a.txt")->relative_path, "a.md");
}

TEST_F(MarkdownFile, AFifoIsRefusedWithoutBlocking) {
  // Opening a FIFO for reading normally waits for a writer; the read must instead return the
  // not-a-document error.
  ASSERT_EQ(mkfifo((root_ / "pipe.md").c_str(), 0600), 0);
  auto document = read("pipe.md");
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error(), (AppError{error_code::kInvalidDocument, kNotDocument}));
}

TEST_F(MarkdownFile, InvalidUtf8FileNameIsUntitled) {
  temp_.write("notes/bad\xff.md", "x");
  // The name holding an invalid byte falls back to "Untitled.md", while relativePath carries the
  // replacement character in place of that byte.
  auto document = read("bad\xff.md");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->name, "Untitled.md");
  EXPECT_EQ(document->relative_path, "bad\xEF\xBF\xBD.md");
}

// A note nested beyond PATH_MAX, which the tree lists, opens by its path.
TEST_F(MarkdownFile, ANoteNestedBeyondThePathLengthIsRead) {
  // 3,000 levels of "d/" make a relative path of over 6,000 characters, beyond Linux's PATH_MAX of
  // 4,096.
  testing::DeepChain chain(root_, std::vector<std::string>(3000, "d"), "deep.md", "# Deep");
  ASSERT_TRUE(chain.made());
  auto document = read(chain.relative_file());
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_EQ(document->content, "# Deep");
  EXPECT_EQ(document->relative_path, chain.relative_file());
  EXPECT_EQ(document->name, "deep.md");
  EXPECT_EQ(document->size, 6u);
  EXPECT_EQ(read("./" + chain.relative_file())->relative_path, chain.relative_file());
  // One more character names no file, so even the deep path gives the ordinary not-found error.
  EXPECT_EQ(read(chain.relative_file() + "x").error(), (AppError{error_code::kFileNotFound, std::string(kFileNotFoundMessage)}));
}

TEST(JoinLexically, NeverClimbsAboveTheFileSystemRoot) {
  // Joining resolves "." and ".." by name; ".." at "/" stays at "/", and an absolute second path
  // replaces the base.
  EXPECT_EQ(join_lexically("/w", "a/./b/../c.md"), fs::path("/w/a/c.md"));
  EXPECT_EQ(join_lexically("/w", "../../../x.md"), fs::path("/x.md"));
  EXPECT_EQ(join_lexically("/w", "/etc/x.md"), fs::path("/etc/x.md"));
  EXPECT_EQ(join_lexically("/w", ".."), fs::path("/"));
  EXPECT_EQ(join_lexically("/", "a.md"), fs::path("/a.md"));
}

}  // namespace
}  // namespace orvane
