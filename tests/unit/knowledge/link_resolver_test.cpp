/*
 * Checks the link-key normaliser, the path and stem index built from document rows, and
 * wiki-target resolution against that index. Resolution has two forms, resolve_wiki_target with
 * candidates and classify_wiki_target without, and they must agree on each case. kRows gives every
 * resolution case the same workspace, with ids whose order differs from path order, so candidate
 * lists show their own sort. The last tests cover the file-name helpers and run keys, references
 * and slugs under a Turkish C and ICU locale.
 */
#include "knowledge/resolver/link_resolver.h"

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "knowledge/parser/markdown_parser.h"

namespace orvane {
namespace {

struct KeyCase {
  const char* name;
  std::string path;
  std::string key;
};

class NormalizeLinkKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The cases show the order. Leading "./" pairs go before leading slashes, so "/./a.md" keeps "./a"
// while "././/x.md" ends as "x". Lower-case ".md" endings go, repeatedly, before lower-casing, so
// "Plan.MD" keeps "plan.md". Lower-casing is context-aware: a word-final capital sigma becomes ς,
// and U+0130 becomes i plus U+0307.
TEST_P(NormalizeLinkKeyTest, AppliesItsStepsInOrder) { EXPECT_EQ(normalize_link_key(GetParam().path), GetParam().key); }

INSTANTIATE_TEST_SUITE_P(
    Paths, NormalizeLinkKeyTest,
    ::testing::Values(KeyCase{"DotSlashAndCase", "./Notes/Plan.md", "notes/plan"},
                      KeyCase{"BackslashAndRepeatedExtension", "notes\\Plan.md.md", "notes/plan"},
                      KeyCase{"UpperExtensionKept", "Plan.MD", "plan.md"},
                      KeyCase{"DotSlashBeforeSlash", "/./a.md", "./a"},
                      KeyCase{"MixedPrefixes", "././/x.md", "x"},
                      KeyCase{"NetworkPrefix", "//share/a.md", "share/a"},
                      KeyCase{"WordFinalSigma", "\u039F\u0394\u039F\u03A3.md", "\u03BF\u03B4\u03BF\u03C2"},
                      KeyCase{"DottedCapitalI", "\u0130.md", "i\u0307"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ids are chosen so that id order differs from path order.
const std::vector<DocumentRow> kRows = {
    {"top-a", "a.md"},
    {"z-top-b", "b.md"},
    {"n-a", "notes/a.md"},
    {"a-notes-b", "notes/b.md"},
    {"plan-upper", "notes/Plan.MD"},
    {"sigma", "\u039F\u0394\u039F\u03A3.md"},
    {"deep", "x/y/deep.md"},
};

// Throws for an id not in kRows, so a mistyped case id fails the test instead of matching nothing.
const DocumentRow& row(std::string_view id) {
  for (const DocumentRow& r : kRows) {
    if (r.id == id) return r;
  }
  throw std::logic_error("no such row");
}

struct ResolveCase {
  const char* name;
  std::string source_id;
  std::string target;
  ResolutionStatus status;
  std::vector<std::string> candidates;
};

class ResolveWikiTargetTest : public ::testing::TestWithParam<ResolveCase> {};

// A resolved case must name its only candidate as target; ambiguous and unresolved ones carry
// none. Candidates come sorted by id, as n-a before top-a shows.
TEST_P(ResolveWikiTargetTest, ResolvesAgainstTheIndex) {
  const ResolveCase& c = GetParam();
  const LinkIndex index = build_link_index(kRows);
  const TargetResolution result = resolve_wiki_target(index, row(c.source_id), c.target);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.candidates, c.candidates);
  if (c.status == ResolutionStatus::kResolved) {
    EXPECT_EQ(result.target, c.candidates.front());
  } else {
    EXPECT_FALSE(result.target.has_value());
  }
  // The rebuild's candidate-free form agrees.
  const TargetStatus status = classify_wiki_target(index, row(c.source_id), c.target);
  EXPECT_EQ(status.status, c.status);
  EXPECT_EQ(status.target ? std::optional<std::string>(*status.target) : std::nullopt, result.target);
}

using enum ResolutionStatus;

// An empty or blank target, U+3000 included, names the source. "./b.md" from notes/a.md finds both
// notes/b.md and b.md, so it is ambiguous. "/" and "//" start at the root, while ".." above the
// root and drive letters resolve nothing. Paths never fall back to stems. "./Plan.MD" keys to
// "notes/plan.md" and finds the upper-case file, but "./Plan.md" keys to "notes/plan", which no
// row has. Bare names match stems in any case, with no preference for the source's folder.
INSTANTIATE_TEST_SUITE_P(
    Targets, ResolveWikiTargetTest,
    ::testing::Values(
        ResolveCase{"EmptyIsTheSource", "n-a", "", kResolved, {"n-a"}},
        ResolveCase{"WhiteSpaceIsTheSource", "n-a", " \t\u3000", kResolved, {"n-a"}},
        ResolveCase{"DotSlashFindsBothAttempts", "n-a", "./b.md", kAmbiguous, {"a-notes-b", "z-top-b"}},
        ResolveCase{"ParentOfFolder", "n-a", "../b.md", kResolved, {"z-top-b"}},
        ResolveCase{"ParentAboveRoot", "top-a", "../b.md", kUnresolved, {}},
        ResolveCase{"LeadingSlashFromRoot", "n-a", "/notes/b.md", kResolved, {"a-notes-b"}},
        ResolveCase{"NetworkPathFromRoot", "top-a", "//notes/b.md", kResolved, {"a-notes-b"}},
        ResolveCase{"DriveLetterNotJoined", "top-a", "C:/b.md", kUnresolved, {}},
        ResolveCase{"DotSlashAfterSlash", "top-a", "/./a.md", kUnresolved, {}},
        ResolveCase{"PathCaseFolded", "top-a", "Notes/B.md", kResolved, {"a-notes-b"}},
        ResolveCase{"Backslashes", "top-a", "notes\\b.md", kResolved, {"a-notes-b"}},
        ResolveCase{"ComponentsWalked", "top-a", "x/./../b.md", kResolved, {"z-top-b"}},
        ResolveCase{"PathWithoutExtension", "deep", "../../notes/a", kResolved, {"n-a"}},
        ResolveCase{"PathNeverFallsBackToStems", "top-a", "other/Plan.md", kUnresolved, {}},
        ResolveCase{"UpperExtensionReachesItsFile", "n-a", "./Plan.MD", kResolved, {"plan-upper"}},
        ResolveCase{"MixedExtensionReachesItsFile", "n-a", "./plan.Md", kResolved, {"plan-upper"}},
        ResolveCase{"LowerExtensionLosesIt", "n-a", "./Plan.md", kUnresolved, {}},
        ResolveCase{"LeadingDotIsPathLike", "top-a", ".plan", kUnresolved, {}},
        ResolveCase{"BareNameAmbiguous", "top-a", "b", kAmbiguous, {"a-notes-b", "z-top-b"}},
        ResolveCase{"BareNameAnyCase", "top-a", "B", kAmbiguous, {"a-notes-b", "z-top-b"}},
        ResolveCase{"BareNameWithExtension", "top-a", "b.md", kAmbiguous, {"a-notes-b", "z-top-b"}},
        ResolveCase{"BareNameUnique", "n-a", "  PLAN ", kResolved, {"plan-upper"}},
        ResolveCase{"BareNameUpperExtensionKept", "top-a", "B.MD", kUnresolved, {}},
        ResolveCase{"BareNameNoPreferenceForOwnFolder", "n-a", "a", kAmbiguous, {"n-a", "top-a"}},
        ResolveCase{"HashIsPartOfTheName", "top-a", "a#b", kUnresolved, {}},
        ResolveCase{"StemKeyUsesWordFinalSigma", "top-a", "\u039F\u0394\u039F\u03A3", kResolved, {"sigma"}},
        ResolveCase{"NonFinalSigmaDoesNotMatch", "top-a", "\u03BF\u03B4\u03BF\u03C3", kUnresolved, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// a.md and a.md.md both normalise to path key "a", and the later row, second, holds it; N.md and
// n.md share "n", which goes to low. Stems keep every row, in row order, and file_stem leaves
// "a.md.md" the stem "a.md". So bare "a" finds first, bare "a.md.md" reaches second by its stem,
// and the path "./a.md" reaches second by path key.
TEST(LinkIndexTest, LaterRowHoldsASharedPathKeyAndStemsStaySeparate) {
  const std::vector<DocumentRow> rows = {{"first", "a.md"}, {"second", "a.md.md"}, {"up", "N.md"}, {"low", "n.md"}};
  const LinkIndex index = build_link_index(rows);
  EXPECT_EQ(index.by_path.at("a"), "second");
  EXPECT_EQ(index.by_path.at("n"), "low");
  EXPECT_EQ(index.by_stem.at("a"), std::vector<std::string>{"first"});
  EXPECT_EQ(index.by_stem.at("a.md"), std::vector<std::string>{"second"});
  EXPECT_EQ(index.by_stem.at("n"), (std::vector<std::string>{"up", "low"}));

  const DocumentRow& source = rows[0];
  EXPECT_EQ(resolve_wiki_target(index, source, "a").target, "first");
  EXPECT_EQ(resolve_wiki_target(index, source, "a.md.md").target, "second");
  EXPECT_EQ(resolve_wiki_target(index, source, "./a.md").target, "second");
}

// file_stem drops only the last extension and keeps a dot-file name whole. A path ending in "/"
// has no stem, and file_name_or_path then returns the whole path.
TEST(FileNamesTest, StemAndNameOfPaths) {
  EXPECT_EQ(file_stem("notes/Plan.md"), "Plan");
  EXPECT_EQ(file_stem("a.b.md"), "a.b");
  EXPECT_EQ(file_stem(".hidden"), ".hidden");
  EXPECT_EQ(file_stem("dir/"), std::nullopt);
  EXPECT_EQ(file_name_or_path("notes/Plan.md"), "Plan.md");
  EXPECT_EQ(file_name_or_path("Plan.md"), "Plan.md");
  EXPECT_EQ(file_name_or_path("dir/"), "dir/");
}

// Sets the process locale and ICU's default locale to Turkish for one scope,
// where a locale-following lower-casing would turn "I" into a dotless ı.
class TurkishLocale {
 public:
  // Saves the current C locale name and ICU default first, so the destructor can put both back
  // when the scope ends.
  TurkishLocale() : c_locale_(std::setlocale(LC_ALL, nullptr)), icu_locale_(uloc_getDefault()) {
    std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be missing on the machine; ICU's default still changes
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
  }
  ~TurkishLocale() {
    std::setlocale(LC_ALL, c_locale_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(icu_locale_.c_str(), &status);
  }

 private:
  std::string c_locale_;
  std::string icu_locale_;
};

// ISTANBUL and IĞDIR must still reach istanbul.md and iğdir.md, and U+0130 still keys to i plus
// U+0307. The slug of "İI" is "ii": the dot from U+0130 is dropped and "I" lowers to a plain i.
TEST(LocaleIndependenceTest, TurkishLocaleChangesNoKeyAndNoSlug) {
  const std::vector<DocumentRow> rows = {{"ist", "istanbul.md"}, {"igdir", "i\u011Fdir.md"}};
  TurkishLocale turkish;
  const LinkIndex index = build_link_index(rows);
  const ParsedDocument parsed = parse_markdown_knowledge("# ISTANBUL I\u011EDIR\n[[ISTANBUL]] [[I\u011EDIR]]\n");
  ASSERT_EQ(parsed.references.size(), 2u);
  EXPECT_EQ(resolve_wiki_target(index, rows[0], parsed.references[0].target).target, "ist");
  EXPECT_EQ(resolve_wiki_target(index, rows[0], parsed.references[1].target).target, "igdir");
  EXPECT_EQ(normalize_link_key("ISTANBUL.md"), "istanbul");
  EXPECT_EQ(normalize_link_key("\u0130.md"), "i\u0307");
  EXPECT_EQ(parsed.headings.at(0).slug, "istanbul-i\u011Fdir");
  EXPECT_EQ(slugify_title("\u0130I"), "ii");
}

}  // namespace
}  // namespace orvane
