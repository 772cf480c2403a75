/*
 * Checks the helpers behind the workspace file tree: the Markdown extension test, file times as
 * whole Unix seconds, paths made relative to the workspace root, lossy UTF-8 repair, the sort
 * order of tree nodes and its lower-case key, and the JSON form of a workspace. Two parameterised
 * suites each run a table of inputs through a single assertion. node and names_after_sort build
 * small node lists and sort them, so that order can be compared by name alone.
 */
#include "workspace/file_tree.h"

#include <gtest/gtest.h>

#include "core/json_writer.h"
#include "core/utf8.h"

namespace orvane {
namespace {

struct ExtensionCase {
  const char* path;
  bool markdown;
};

class MarkdownExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(MarkdownExtension, IsExactlyMdInAnyAsciiCase) {
  EXPECT_EQ(has_markdown_extension(GetParam().path), GetParam().markdown) << GetParam().path;
}

// The extension must be exactly md after the last dot of the last path component, in any ASCII
// case; a name that is only a leading dot plus md has no extension, while ..md does, and a
// non-ASCII letter that looks like m is not folded.
INSTANTIATE_TEST_SUITE_P(, MarkdownExtension,
                         ::testing::Values(ExtensionCase{"a.md", true}, ExtensionCase{"README.MD", true},
                                           ExtensionCase{"a.Md", true}, ExtensionCase{"a.mD", true},
                                           ExtensionCase{"a.b.md", true}, ExtensionCase{"docs/x/a.md", true},
                                           ExtensionCase{"..md", true}, ExtensionCase{".md", false},
                                           ExtensionCase{"docs/.md", false}, ExtensionCase{"..", false},
                                           ExtensionCase{"a.", false}, ExtensionCase{"md", false},
                                           ExtensionCase{"a.markdown", false}, ExtensionCase{"a.mdx", false},
                                           ExtensionCase{"a.md.txt", false}, ExtensionCase{"a.txt", false},
                                           ExtensionCase{"x.md/a", false}, ExtensionCase{"a.ｍd", false}));

TEST(UnixSeconds, DropsTheFractionAndIsAbsentBefore1970) {
  // Non-negative times are truncated to whole seconds, and any negative seconds part gives nullopt
  // whatever its nanoseconds.
  EXPECT_EQ(unix_seconds({0, 0}), 0u);
  EXPECT_EQ(unix_seconds({0, 999'999'999}), 0u);
  EXPECT_EQ(unix_seconds({1'700'000'000, 500}), 1'700'000'000u);
  EXPECT_EQ(unix_seconds({-1, 999'999'999}), std::nullopt);  // half a second before the epoch
  EXPECT_EQ(unix_seconds({-86'400, 0}), std::nullopt);
}

TEST(WorkspaceRelativePath, StripsRootComponentsAndKeepsBackslashes) {
  // The root's components are stripped, the rest is joined with forward slashes, a backslash stays
  // as a character inside a name, the root itself gives an empty string, and an invalid byte comes
  // out as the same three bytes that to_lossy_utf8 inserts.
  EXPECT_EQ(workspace_relative_path("/notes", "/notes/a.md"), "a.md");
  EXPECT_EQ(workspace_relative_path("/notes", "/notes/docs/sub/a.md"), "docs/sub/a.md");
  EXPECT_EQ(workspace_relative_path("/notes", "/notes"), "");
  EXPECT_EQ(workspace_relative_path("/", "/a/b.md"), "a/b.md");
  EXPECT_EQ(workspace_relative_path("/notes", "/notes/a\\b.md"), "a\\b.md");
  EXPECT_EQ(workspace_relative_path("/notes", "/notes/bad\xff.md"), "bad\xEF\xBF\xBD.md");
}

TEST(LossyUtf8, ReplacesEachIllFormedSubsequenceOnce) {
  EXPECT_EQ(to_lossy_utf8("plain é"), "plain é");
  EXPECT_EQ(to_lossy_utf8("a\xff"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one replacement, not two.
  EXPECT_EQ(to_lossy_utf8("a\xE4\xB8"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  // An encoded surrogate is three replacements, as each byte is ill-formed on its own.
  EXPECT_EQ(to_lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // An embedded NUL is valid UTF-8, so the length must come from the std::string and not from a
  // terminator.
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));  // overlong
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_TRUE(is_valid_utf8(std::string("a\0b", 3)));
}

// Sets only kind and name and leaves every other field at FileNode's default, which is all the
// ordering tests need.
FileNode node(FileKind kind, std::string name) {
  FileNode made;
  made.kind = kind;
  made.name = std::move(name);
  return made;
}

// Takes the vector by value, so the caller's list stays unsorted and can be checked again
// afterwards.
std::vector<std::string> names_after_sort(std::vector<FileNode> nodes) {
  sort_file_nodes(nodes);
  std::vector<std::string> names;
  for (const auto& n : nodes) names.push_back(n.name);
  return names;
}

TEST(FileNodeOrder, FoldersFirstThenLowerCaseBytes) {
  // Directories come before files whatever their names, and within each kind lower-cased names
  // compare as bytes, so docs precedes Zeta and a.md precedes B.md.
  std::vector<FileNode> nodes{node(FileKind::kFile, "B.md"), node(FileKind::kFile, "a.md"),
                              node(FileKind::kDirectory, "Zeta"), node(FileKind::kDirectory, "docs")};
  EXPECT_EQ(names_after_sort(nodes), (std::vector<std::string>{"docs", "Zeta", "a.md", "B.md"}));
}

TEST(FileNodeOrder, DigitsPunctuationAndNonAsciiCompareAsBytes) {
  // Not a natural order: 10.md precedes 2.md since '1' < '2', the space (0x20) in a b.md precedes
  // the '.' of a.md, '_' (0x5F) precedes 'a', and the name starting with a multi-byte letter ends
  // last.
  std::vector<FileNode> nodes;
  for (const char* name : {"é.md", "b.md", "ab.md", "a.md", "a b.md", "_x.md", "2.md", "10.md"}) {
    nodes.push_back(node(FileKind::kFile, name));
  }
  EXPECT_EQ(names_after_sort(nodes),
            (std::vector<std::string>{"10.md", "2.md", "_x.md", "a b.md", "a.md", "ab.md", "b.md", "é.md"}));
}

TEST(FileNodeOrder, EqualKeysKeepTheirOrder) {
  std::vector<FileNode> nodes{node(FileKind::kFile, "readme.md"), node(FileKind::kFile, "README.md"),
                              node(FileKind::kFile, "ReadMe.md")};
  // All three share the key readme.md, so sort_file_nodes must be stable, and compare_file_nodes
  // reports neither node as less.
  EXPECT_EQ(names_after_sort(nodes), (std::vector<std::string>{"readme.md", "README.md", "ReadMe.md"}));
  EXPECT_FALSE(compare_file_nodes(nodes[0], nodes[1]));
  EXPECT_FALSE(compare_file_nodes(nodes[1], nodes[0]));
}

struct LowerCaseCase {
  const char* name;
  const char* key;
};

class LowerCaseKey : public ::testing::TestWithParam<LowerCaseCase> {};

TEST_P(LowerCaseKey, UsesTheFullRootLocaleMapping) { EXPECT_EQ(lower_case_key(GetParam().name), GetParam().key); }

// In ΟΔΟΣ.md the dot is skipped when looking for the next letter, and the m after it keeps the
// sigma ordinary; the last case passes the lossy replacement bytes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    , LowerCaseKey,
    ::testing::Values(LowerCaseCase{"ABC.md", "abc.md"},
                      // Capital I with dot above becomes i and a combining dot, never a Turkish dotless i.
                      LowerCaseCase{"\u0130x", "i\u0307x"}, LowerCaseCase{"I", "i"},
                      // Final sigma at the end of a word, ordinary sigma inside it.
                      LowerCaseCase{"ΟΔΟΣ", "οδο\u03C2"}, LowerCaseCase{"ΟΔΟΣ ΑΒ", "οδο\u03C2 αβ"},
                      LowerCaseCase{"ΟΔΟΣ.md", "οδο\u03C3.md"},
                      LowerCaseCase{"ΣΑ", "σα"}, LowerCaseCase{"ÄÖÜ", "äöü"}, LowerCaseCase{"\xEF\xBF\xBD", "\xEF\xBF\xBD"}));

TEST(FileTreeJson, WritesEveryKeyInOrderWithNulls) {
  // The folder has no size or document id and writes them as null, both nodes leave modifiedAt
  // unset, and a file still writes children as an empty array; the expected text also fixes the
  // key order.
  FileNode file = node(FileKind::kFile, "a.md");
  file.relative_path = "docs/a.md";
  file.document_id = "d1";
  file.size = 12;
  FileNode folder = node(FileKind::kDirectory, "docs");
  folder.relative_path = "docs";
  folder.children.push_back(file);
  WorkspaceInfo info{"w1", "notes", "/notes", {folder}, 1};
  EXPECT_EQ(to_json_text(info),
            R"({"id":"w1","name":"notes","path":"/notes","files":[{"documentId":null,"name":"docs",)"
            R"("relativePath":"docs","kind":"directory","size":null,"modifiedAt":null,"children":[)"
            R"({"documentId":"d1","name":"a.md","relativePath":"docs/a.md","kind":"file","size":12,)"
            R"("modifiedAt":null,"children":[]}]}],"markdownCount":1})");
}

}  // namespace
}  // namespace orvane
