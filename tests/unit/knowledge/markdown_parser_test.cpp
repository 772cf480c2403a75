/*
 * Checks parse_markdown_knowledge, which turns Markdown text into headings (level, title, slug,
 * line) and references (kind, target, heading, display text, line, context), along with
 * slugify_title and the thematic-break helpers. Parameterised tables pin one-line rules for
 * headings, slugs and links, then document rules for line counting, fences, maths, HTML, tables
 * and containers. The PageShapeTest tables pin cases where the stored links must match what the
 * page's reader shows. Robustness tests feed ill-formed bytes and very long or deeply nested text
 * and expect the right links in reasonable time.
 */
#include "knowledge/parser/markdown_parser.h"
#include "knowledge/parser/markdown_syntax.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::string_literals;

struct HeadingCase {
  const char* name;
  std::string line;
  int level;  // 0: not a heading
  std::string title;
};

class HeadingTest : public ::testing::TestWithParam<HeadingCase> {};

// A level of 0 expects no heading; the title after << is only built when the check fails, which is
// when a heading exists to read.
TEST_P(HeadingTest, RecognisesAtxHeadingsOnly) {
  const HeadingCase& c = GetParam();
  const ParsedDocument parsed = parse_markdown_knowledge(c.line);
  if (c.level == 0) {
    EXPECT_TRUE(parsed.headings.empty()) << parsed.headings.front().title;
    return;
  }
  ASSERT_EQ(parsed.headings.size(), 1u);
  EXPECT_EQ(parsed.headings[0].level, c.level);
  EXPECT_EQ(parsed.headings[0].title, c.title);
  EXPECT_EQ(parsed.headings[0].line, 1u);
}

// Up to three spaces, a tab or U+00A0 may come before one to six signs, which need a plain space
// and a non-empty title after them. One trailing run of signs is cut, with or without a space
// before it, so "# Issue#" gives "Issue" and "# C# #" gives "C#". A title made only of signs, as
// in "# ###", leaves no heading. A leading byte order mark stops the line being a heading, and a
// lone carriage return ends it.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeadingTest,
    ::testing::Values(HeadingCase{"LevelOne", "# Title", 1, "Title"},
                      HeadingCase{"IndentedBySpaces", "   ## Title", 2, "Title"},
                      HeadingCase{"IndentedByTab", "\t### Title", 3, "Title"},
                      HeadingCase{"IndentedByNoBreakSpace", "\u00A0# Title", 1, "Title"},
                      HeadingCase{"LevelSix", "###### Six", 6, "Six"},
                      HeadingCase{"SevenSigns", "####### Seven", 0, ""},
                      HeadingCase{"NoSpace", "#Title", 0, ""},
                      HeadingCase{"TabAfterRun", "#\tTitle", 0, ""},
                      HeadingCase{"NoBreakSpaceAfterRun", "#\u00A0Title", 0, ""},
                      HeadingCase{"RunAlone", "#", 0, ""},
                      HeadingCase{"EmptyTitle", "#   ", 0, ""},
                      HeadingCase{"OnlyClosingSigns", "# ###", 0, ""},
                      HeadingCase{"TrailingSignWithoutSpace", "# Issue#", 1, "Issue"},
                      HeadingCase{"ClosingSequence", "# Notes ##", 1, "Notes"},
                      HeadingCase{"SignInsideTitleKept", "# C# #", 1, "C#"},
                      HeadingCase{"InnerSpacesKept", "#  Spaced  Title  ", 1, "Spaced  Title"},
                      HeadingCase{"ByteOrderMarkFirst", "\xEF\xBB\xBF# Title", 0, ""},
                      HeadingCase{"CarriageReturnAloneEndsTheLine", "# A\rB", 1, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SlugCase {
  const char* name;
  std::string title;
  std::string slug;
};

class SlugTest : public ::testing::TestWithParam<SlugCase> {};

// Letters and numbers stay after lower-casing each character alone. Spaces, tabs, U+00A0 and
// hyphens collapse into one hyphen. Other punctuation, underscores, em and en dashes and emoji
// drop with no separator, so "3.14 snake_case" gives "314-snakecase". Because each character is
// lowered alone, a final capital sigma gives σ here, though normalize_link_key gives ς. Edge
// hyphens go, and a title that leaves nothing becomes "section".
TEST_P(SlugTest, LowerCasesPerCharacterAndJoinsSeparators) {
  EXPECT_EQ(slugify_title(GetParam().title), GetParam().slug);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, SlugTest,
    ::testing::Values(SlugCase{"Ascii", "Hello World", "hello-world"},
                      SlugCase{"PunctuationBetweenSpaces", "Q & A", "q-a"},
                      SlugCase{"PunctuationDroppedWithoutSeparator", "3.14 snake_case", "314-snakecase"},
                      SlugCase{"HyphenRunsJoin", "a -- b--c", "a-b-c"},
                      SlugCase{"NoLeadingOrTrailingHyphen", "-Intro-", "intro"},
                      SlugCase{"OtherDashesDropped", "a\u2014b\u2013c", "abc"},
                      SlugCase{"VulgarFractionIsNumber", "\u00BD Cup", "\u00BD-cup"},
                      SlugCase{"FinalSigmaStaysSigma", "\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3",
                               "\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C3"},
                      // U+0130 maps to "i" and U+0307; the combining dot is not alphanumeric.
                      SlugCase{"DottedCapitalI", "\u0130stanbul", "istanbul"},
                      // The virama U+094D is not Alphabetic; vowel signs are.
                      SlugCase{"Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E",
                               "\u0928\u092E\u0938\u0924\u0947-\u0926\u0941\u0928\u093F\u092F\u093E"},
                      SlugCase{"Cjk", "\u65E5\u672C\u8A9E \u30C6\u30B9\u30C8", "\u65E5\u672C\u8A9E-\u30C6\u30B9\u30C8"},
                      SlugCase{"TabAndNoBreakSpaceSeparate", "a\tb\u00A0c", "a-b-c"},
                      SlugCase{"OnlyEmoji", "\U0001F389\U0001F389", "section"},
                      SlugCase{"OnlyPunctuation", "!?", "section"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> slugs_of(const std::string& text) {
  std::vector<std::string> slugs;
  for (const DocumentHeading& heading : parse_markdown_knowledge(text).headings) slugs.push_back(heading.slug);
  return slugs;
}

// Repeats of one base slug are numbered from 2 with no check against numbered forms. The third
// heading "A-2" already slugs to "a-2" and keeps it, so two headings share "a-2". Fallback
// "section" slugs are numbered the same way.
TEST(MarkdownParserSlugs, NumbersRepeatsOfTheBaseSlugOnly) {
  EXPECT_EQ(slugs_of("# Intro\n## Intro\n### Intro\n"), (std::vector<std::string>{"intro", "intro-2", "intro-3"}));
  EXPECT_EQ(slugs_of("# A\n# A\n# A-2\n"), (std::vector<std::string>{"a", "a-2", "a-2"}));
  EXPECT_EQ(slugs_of("# !!!\n# \U0001F600\n"), (std::vector<std::string>{"section", "section-2"}));
}

// The second parse keeps no count from the first, so the same heading gets no suffix.
TEST(MarkdownParserSlugs, CountsStartAfreshForEveryDocument) {
  EXPECT_EQ(slugs_of("# Intro\n"), std::vector<std::string>{"intro"});
  EXPECT_EQ(slugs_of("# Intro\n"), std::vector<std::string>{"intro"});
}

// Mirrors a reference's target, heading and display text, with == and a printer so gtest can
// compare and show whole lists.
struct Ref {
  std::string target;
  std::optional<std::string> heading;
  std::optional<std::string> display;

  friend bool operator==(const Ref&, const Ref&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Ref& r) {
    return out << "{" << r.target << " #" << r.heading.value_or("-") << " |" << r.display.value_or("-") << "}";
  }
};

std::vector<Ref> refs_of(const std::string& text) {
  std::vector<Ref> refs;
  for (const ParsedReference& r : parse_markdown_knowledge(text).references) {
    refs.push_back(Ref{r.target, r.heading, r.display_text});
  }
  return refs;
}

struct LinkCase {
  const char* name;
  std::string line;
  std::vector<Ref> refs;
};

class LinkScanTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkScanTest, FindsTheLinksOfOneLine) { EXPECT_EQ(refs_of(GetParam().line), GetParam().refs); }

const std::optional<std::string> none;

// Wiki links split at the first "#" and "|" into trimmed target, heading and display. Links with
// neither target nor heading are skipped, and the first "]]" closes one. Code spans, dollar spans,
// raw HTML, autolinks, bare web addresses and image descriptions hide links. Escaped brackets open
// nothing, but an escaped "|" still separates. A Markdown link counts only when its destination is
// a path ending in ".md" in any case, perhaps with "#heading", and has no scheme, title, inner
// space or unbalanced parenthesis. Images never count.
INSTANTIATE_TEST_SUITE_P(
    Lines, LinkScanTest,
    ::testing::Values(
        LinkCase{"WikiAllParts", "[[Plan#Goals|the plan]]", {{"Plan", "Goals", "the plan"}}},
        LinkCase{"WikiTrimmed", "[[ Plan ]]", {{"Plan", none, none}}},
        LinkCase{"WikiHeadingOnly", "[[#Setup]]", {{"", "Setup", none}}},
        LinkCase{"WikiEmptyFormsSkipped", "[[]] [[|x]] [[#]] [[ # | ]] [[Plan]]", {{"Plan", none, none}}},
        LinkCase{"WikiHashAfterBarIsDisplay", "[[a|b#c]]", {{"a", none, "b#c"}}},
        LinkCase{"WikiEmbed", "![[diagram]]", {{"diagram", none, none}}},
        LinkCase{"WikiNestedOpening", "[[ [[Inner]]", {{"[[Inner", none, none}}},
        LinkCase{"WikiFirstCloseWins", "[[Plan]]]", {{"Plan", none, none}}},
        LinkCase{"WikiBackticksInsideIgnored", "[[a `b]] [[c]]", {{"a `b", none, none}, {"c", none, none}}},
        LinkCase{"TwoWikiLinks", "[[a]] and [[b]]", {{"a", none, none}, {"b", none, none}}},
        LinkCase{"SingleBackticksHide", "`[[Plan]]`", {}},
        LinkCase{"DoubleBacktickSpanHides", "``[[Plan]]``", {}},
        LinkCase{"UnmatchedBacktickIsText", "`code` ` [[Plan]]", {{"Plan", none, none}}},
        LinkCase{"SpanClosesAtRunOfSameLength", "`` a ` [[A]] `` [[B]] ``` [[C]]", {{"B", none, none}, {"C", none, none}}},
        LinkCase{"BacktickInsideWikiLinkIsPartOfIt", "[[a `b` c]]", {{"a `b` c", none, none}}},
        LinkCase{"DollarSpanHides", "$[[A]]$ $$[[B]]$$ $ [[C]]", {{"C", none, none}}},
        LinkCase{"EscapedBracketsOpenNothing", "\\[\\[x\\]\\] \\[[y]] [\\[z]]", {}},
        LinkCase{"EscapedBackslashBeforeLink", "\\\\[[x]]", {{"x", none, none}}},
        LinkCase{"EscapedBarIsAliasBar", "[[Table view\\|Table]]", {{"Table view", none, "Table"}}},
        LinkCase{"RawHtmlHides", "<span title=\"[[A]]\">[[B]]</span> <!-- [[C]] --> <https://e.com/[[D]]>", {{"B", none, none}}},
        LinkCase{"BareWebAddressTakesBrackets", "https://e.com/x[[A]] www.e.com [[B]]", {{"B", none, none}}},
        LinkCase{"ImageDescriptionHides", "![see [[A]]](p.png) ![[B]]", {{"B", none, none}}},
        LinkCase{"CalloutMarkerBeforeLinks", "> [!tip] use [[Sync|the sync service]] or [git](https://e.com)",
                 {{"Sync", none, "the sync service"}}},
        LinkCase{"CodeSpanThenLink", "[x](a.md) `[[Hidden]]` [[Shown]]", {{"a.md", none, "x"}, {"Shown", none, none}}},
        LinkCase{"ImageSkipped", "![alt](pic.md)", {}},
        LinkCase{"ImageThenLink", "![x](a.md) [y](b.md)", {{"b.md", none, "y"}}},
        LinkCase{"UnclosedWikiReadAsMarkdown", "[[a and more](b.md)", {{"b.md", none, "a and more"}}},
        LinkCase{"LinkTextStopsAtClosedBracket", "[a] and [b](c.md)", {{"c.md", none, "b"}}},
        LinkCase{"NestedBracketsStayInText", "[a [b] c](d.md)", {{"d.md", none, "a [b] c"}}},
        LinkCase{"BracketsAroundALinkStayText", "[a [b](c.md) d](e.md)", {{"c.md", none, "b"}}},
        LinkCase{"ImageAfterClosedTextBrackets", "[ [t](a.md) ] ] ![x [[C]]](q.md) [[D]]", {{"a.md", none, "t"}, {"D", none, none}}},
        LinkCase{"WikiInsideLinkTextPassedOver", "[see [[Plan]]](b.md)", {{"b.md", none, "see [[Plan]]"}}},
        LinkCase{"WikiInnerStopsAtBracket", "[[Plan|see [x](b.md)]]", {{"b.md", none, "x"}}},
        LinkCase{"WikiLinkBeforeParenthesis", "[[Plan]](b.md)", {{"Plan", none, none}}},
        LinkCase{"SchemeRejected", "[x](https://e.com/a.md)", {}},
        LinkCase{"MailtoRejected", "[x](mailto:a.md)", {}},
        LinkCase{"FragmentRejected", "[x](#part)", {}},
        LinkCase{"OtherExtensionRejected", "[x](notes.txt) [y](a.markdown)", {}},
        LinkCase{"TitleRejected", "[x](a.md 'Title')", {}},
        LinkCase{"SpaceBeforeHashRejected", "[x](a.md #h)", {}},
        LinkCase{"HeadingAndCaseKept", "[x](Notes/Plan.MD#Next Steps)", {{"Notes/Plan.MD", "Next Steps", "x"}}},
        LinkCase{"MixedCaseExtension", "[x](a.Md)", {{"a.Md", none, "x"}}},
        LinkCase{"AngleBrackets", "[x](<notes/a b.md>)", {{"notes/a b.md", none, "x"}}},
        LinkCase{"EmptyHeadingAndText", "[ ]( ../b.md# )", {{"../b.md", none, none}}},
        LinkCase{"ParenthesesNotBalanced", "[x](a(b).md)", {}},
        LinkCase{"NoMiddleNoLink", "[x] (a.md)", {}},
        LinkCase{"WikiAfterRejectedCandidate", "[x](a.txt) [[b]]", {{"b", none, none}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Target and line only, as the document-level tables compare nothing else.
struct Located {
  std::string target;
  std::uint64_t line;
  friend bool operator==(const Located&, const Located&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Located& l) { return out << l.target << "@" << l.line; }
};

struct DocumentCase {
  const char* name;
  std::string text;
  std::vector<Located> refs;
  std::vector<std::uint64_t> heading_lines;
};

class DocumentStructureTest : public ::testing::TestWithParam<DocumentCase> {};

// Lines count from 1, and each line ending counts, blank lines included.
TEST_P(DocumentStructureTest, NumbersLinesAndSkipsFences) {
  const ParsedDocument parsed = parse_markdown_knowledge(GetParam().text);
  std::vector<Located> refs;
  for (const ParsedReference& r : parsed.references) refs.push_back({r.target, r.line});
  std::vector<std::uint64_t> heading_lines;
  for (const DocumentHeading& h : parsed.headings) heading_lines.push_back(h.line);
  EXPECT_EQ(refs, GetParam().refs);
  EXPECT_EQ(heading_lines, GetParam().heading_lines);
}

// A fence's own line is not scanned, and the fence closes only with the same sign at least as
// long, so "```" inside "````" stays text. A fence in a quote or list item ends with that
// container, and one left open hides the rest. A "$$" block may close at the end of a text line
// and needs an unescaped run as long as the opening. HTML blocks run to a blank line or their end
// marker, hiding the rest of that line. Table rows split at unescaped bars and drop cells past the
// header's count.
INSTANTIATE_TEST_SUITE_P(
    Texts, DocumentStructureTest,
    ::testing::Values(
        DocumentCase{"Empty", "", {}, {}},
        DocumentCase{"OnlyLineFeeds", "\n\n\n", {}, {}},
        DocumentCase{"EmptyLinesCount", "x\n\n[[B]]", {{"B", 3}}, {}},
        DocumentCase{"CarriageReturnLineFeeds", "# A\r\n[[B]]\r\n# C\r\n", {{"B", 2}}, {1, 3}},
        DocumentCase{"CarriageReturnsAloneEndLines", "# A\r[[B]]\r[[C]]", {{"B", 2}, {"C", 3}}, {1}},
        DocumentCase{"HeadingLineIsScanned", "# See [[Plan]]", {{"Plan", 1}}, {1}},
        DocumentCase{"ByteOrderMarkKeepsLinks", "\xEF\xBB\xBF# T [[X]]\n# U", {{"X", 1}}, {2}},
        DocumentCase{"BacktickFence", "```\n# In\n[[X]]\n```\n[[Y]]", {{"Y", 5}}, {}},
        DocumentCase{"FenceLineNotScanned", "``` [[X]]\n```\n[[Y]]", {{"Y", 3}}, {}},
        DocumentCase{"TildeInsideBacktickFence", "```js\n~~~\n[[X]]\n```js\n[[Y]]\n```\n[[Z]]", {{"Z", 7}}, {}},
        DocumentCase{"LongerFenceHoldsShorter", "````\n```\n[[X]]\n```\n````\n[[Y]]", {{"Y", 6}}, {}},
        DocumentCase{"FenceInQuoteEndsWithQuote", "> ```\n> [[X]]\n[[Y]]\n> ```\n> [[Z]]", {{"Y", 3}}, {}},
        DocumentCase{"FenceInListItemEndsWithItem", "- ```\n  [[X]]\n\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"MathsFence", "$$\n[[X]]\n$$\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"MathsClosedAtTheEndOfItsLastLine",
                     "# T\n\n$$\\begin{aligned}\nx &= 1 [[X]]\n\\end{aligned}$$\n\n[[Target]]\n\n## H",
                     {{"Target", 7}},
                     {1, 9}},
        DocumentCase{"MathsOpenedAndClosedWithText", "$$a =\nb [[X]]$$\n\n[[Y]]\n\n$$\n[[Z]]\n$$\n\n[[W]]",
                     {{"Y", 4}, {"W", 10}}, {}},
        DocumentCase{"MathsOfOneLineInterruptsAParagraph", "[[A]]\n$$[[X]]$$\n[[B]]\n$$x^2$$\n# H", {{"A", 1}, {"B", 3}}, {5}},
        DocumentCase{"InlineMathsAtTheStartOfALine", "$$[[X]]$$ is [[Y]]\n$$a$$ and $$[[Z]]$$", {{"Y", 1}}, {}},
        DocumentCase{"MathsCloseNeedsAnUnescapedRun", "$$\na \\$$ [[X]]\nb\\\\$$\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"MathsCloseNeedsTheOpeningRunsLength", "$$$\n[[X]]$$\n[[Y]] $$$\n[[Z]]", {{"Z", 4}}, {}},
        DocumentCase{"MathsInAQuoteClosedOnItsLine", "> $$x\n> [[X]]$$\n> [[Y]]\n\n[[Z]]", {{"Y", 3}, {"Z", 5}}, {}},
        DocumentCase{"UnclosedMathsEndsWithItsQuote", "> $$x\n> [[X]]\n\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"HtmlBlockToBlankLine", "<div>\n[[X]]\n\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"HtmlCommentBlock", "<!--\n[[X]]\n--> [[Z]]\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"TableRowSplitsAtBars", "| a | b | c |\n| - | - | - |\n| [[X|x]] | [[Y\\|y]] |", {{"Y", 3}}, {}},
        DocumentCase{"TableCellsPastTheHeaderDropped", "| a |\n| - |\n| [[X]] | [[Y]] |", {{"X", 3}}, {}},
        DocumentCase{"TableEndsAtBlankLine", "| a |\n| - |\n[[X|x]]\n\n[[Y|y]]", {{"Y", 5}}, {}},
        DocumentCase{"CodeSpanAcrossLines", "a `b\n[[X]]\nc` [[Y]]", {{"Y", 3}}, {}},
        DocumentCase{"LazyQuoteLineContinuesSpan", "> a `b\n[[X]]` [[Y]]", {{"Y", 2}}, {}},
        DocumentCase{"BacktickInsideTildeFence", "~~~\n```\n[[X]]\n~~~~\n# H\n[[Y]]", {{"Y", 6}}, {5}},
        DocumentCase{"IndentedFence", "  ```\n[[X]]\n   ```\n[[Y]]", {{"Y", 4}}, {}},
        DocumentCase{"FenceIndentedFourIsCode", "    ```\n    [[X]]\n[[Y]]\n\t```\n    [[Z]]", {{"Y", 3}, {"Z", 5}}, {}},
        DocumentCase{"TabIndentedCloseDoesNotClose", "```\n\t```\n[[X]]", {}, {}},
        DocumentCase{"TwoTicksOpenASpanAcrossLines", "``\n[[X]]\n``\n\n[[Y]]", {{"Y", 5}}, {}},
        DocumentCase{"UnclosedFenceHidesTheRest", "[[A]]\n```\n[[X]]\n# H\n[[Y]]", {{"A", 1}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Shapes where the page's reader shows a chip and the index once stored
// none, or the reverse; each with the wiki links the page shows, at the
// lines it counts.
struct PageShapeCase {
  const char* name;
  std::string text;
  std::vector<Located> refs;
};

class PageShapeTest : public ::testing::TestWithParam<PageShapeCase> {};

TEST_P(PageShapeTest, StoresTheChipsThePageShowsAtTheirLines) {
  std::vector<Located> refs;
  for (const ParsedReference& r : parse_markdown_knowledge(GetParam().text).references) refs.push_back({r.target, r.line});
  EXPECT_EQ(refs, GetParam().refs);
}

// In "> \t[[Note]]", the ">" is column 0, the space at column 1 is the marker's blank, and the tab
// runs from column 2 to 4. The text is two columns in, a paragraph. In ">\t  [[Note]]" the tab
// spans columns 1 to 4. The blank takes column 1, leaving two columns plus two spaces, four in
// all, which is indented code.
INSTANTIATE_TEST_SUITE_P(
    TabsAfterContainerMarkers, PageShapeTest,
    ::testing::Values(
        // A tab reaches the next multiple of four columns from the line's
        // start, and the marker's one optional blank may take part of it.
        PageShapeCase{"QuoteSpaceTab", "> \t[[Note]]", {{"Note", 1}}},
        PageShapeCase{"BulletSpaceTab", "- \t[[Note]]", {{"Note", 1}}},
        PageShapeCase{"OrderedSpaceTab", "1. \t[[Note]]", {{"Note", 1}}},
        PageShapeCase{"QuoteTabSpacesIsCode", ">\t  [[Note]]", {}},
        PageShapeCase{"BulletTabSpacesIsCode", "-\t  [[Note]]", {}},
        PageShapeCase{"MathsOpenedAfterSpaceTab", "* \t$$\n\t[[Note]]\n\t$$\n[[After]]", {{"After", 4}}},
        PageShapeCase{"NestedQuotes", "> \t> \t[[A]]\n>\t>\t[[B]]", {{"A", 1}, {"B", 2}}},
        PageShapeCase{"NestedItemAfterTabs", "- a\n\t- \t[[C]]\n\t\t[[D]]", {{"C", 2}, {"D", 3}}},
        PageShapeCase{"ItemThenTwoTabsIsCode", "- \t\t[[E]]", {}},
        PageShapeCase{"LazyLineAfterTabbedItem", "> a\n- \t[[K]] `x\n\t[[M]]`", {{"K", 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ItemsAfterIndentedCode, PageShapeTest,
    ::testing::Values(
        // Indented code holds back a list item that would interrupt a
        // paragraph only while its containers go on; here the item opens and
        // its text, five columns in, is code.
        PageShapeCase{"AfterCodeInAQuote", ">     code\n\n2)      [[A]]", {}},
        PageShapeCase{"AfterCodeInAnItem", "- a\n\n      code\n2)      [[A]]", {}},
        PageShapeCase{"AfterTabbedCodeInAQuote", ">\t  code\n\n  2) \t\t[[A]]\n  text", {}},
        PageShapeCase{"AfterCodeOnTheLineThatClosedAList", "1. <!-- a -->\n \t![x](q.md)\n  2)      [[A]]", {}},
        PageShapeCase{"AfterCodeAtTheTop", "    code\n\n2)      [[A]]", {{"A", 3}}},
        PageShapeCase{"AfterCodeInTheSameItem", "- a\n\n      code\n\n  2)      [[A]]", {{"A", 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In "-\n     [[x]]" the item's content starts at column 2, so five spaces leave the link three
// columns in, still text. "1.\n      [[z]]" works the same way from column 3.
INSTANTIATE_TEST_SUITE_P(
    EmptyListItems, PageShapeTest,
    ::testing::Values(
        // An item with nothing after its marker takes the column after it,
        // and ends at its second blank line.
        PageShapeCase{"BareMarkerTakesTheNextColumn", "-\n     [[x]]", {{"x", 2}}},
        PageShapeCase{"BareOrderedMarker", "1.\n      [[z]]", {{"z", 2}}},
        PageShapeCase{"EndsAfterABlankLine", "-\t\n\n    [[a]]\n\n\t[[b]]", {}},
        PageShapeCase{"TakesALineRightAfterIt", "-\n  [[b]]\n\n  [[c]]", {{"b", 2}, {"c", 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A definition's destination and title hide the links in them, and a title may run over lines.
// Text after the title or destination makes the line ordinary text, as do a blank label and a "[^"
// label. A definition cannot interrupt a paragraph. Inside a quote, a title's later line may be a
// lazy line outside it.
INSTANTIATE_TEST_SUITE_P(
    LinkDefinitions, PageShapeTest,
    ::testing::Values(
        PageShapeCase{"WikiLinkAsDestination", "[ref]: [[Note]]", {}},
        PageShapeCase{"WikiLinkInTitle", "[ref]: https://example.com \"see [[Note]]\"", {}},
        PageShapeCase{"DestinationOnTheNextLine", "[ref]:\n[[Note]]\n[[After]]", {{"After", 3}}},
        PageShapeCase{"TitleOverLines", "[ref]: /u 't\n[[Note]]\nb'\n[[After]]", {{"After", 4}}},
        PageShapeCase{"SeveralThenText", "[a]: /u\n[b]: /v 't'\n  [c]: <w x>\n[[N]]", {{"N", 4}}},
        PageShapeCase{"TextAfterTitleIsNoDefinition", "[ref]: /u \"t [[Note]]\" x", {{"Note", 1}}},
        PageShapeCase{"BadTitleOnItsOwnLineIsText", "[ref]: /u\n\"t [[Note]]\" x", {{"Note", 2}}},
        PageShapeCase{"TextAfterDestinationIsNoDefinition", "[ref]: <a b> [[Note]]", {{"Note", 1}}},
        PageShapeCase{"UnbalancedDestination", "[a]: (x [[N]]", {{"N", 1}}},
        // The reader reads U+0000 as U+FFFD, which a destination may hold.
        PageShapeCase{"NulInADestination", "[a]: x\0[[N]]"s, {}},
        PageShapeCase{"BlankLabel", "[ ]: /u [[N]]", {{"N", 1}}},
        PageShapeCase{"FootnoteIsNoLinkDefinition", "[^ref]: [[Note]]\n\n[^ref]", {{"Note", 1}}},
        PageShapeCase{"DoesNotInterruptAParagraph", "x\n[ref]: [[N]]", {{"N", 2}}},
        PageShapeCase{"InAQuoteWithALazyTitle", "> [ref]: /u\n\"[[N]]\"\n\n[[After]]", {{"After", 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In "a\r\n[[A]]\r\r[[B]]\n\r[[C]]\r" the lines are a (1), [[A]] (2), empty (3), [[B]] (4), empty
// and closed by the lone "\r" (5) and [[C]] (6). "\r\n" counts once, and every other "\r" or "\n"
// counts once each.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, PageShapeTest,
    ::testing::Values(
        PageShapeCase{"LoneCarriageReturn", "x\r[[Note]]", {{"Note", 2}}},
        PageShapeCase{"LoneCarriageReturnEndsIndentedCode", "    code\r[[Note]]", {{"Note", 2}}},
        PageShapeCase{"EveryKindCounts", "a\r\n[[A]]\r\r[[B]]\n\r[[C]]\r", {{"A", 2}, {"B", 4}, {"C", 6}}},
        PageShapeCase{"CarriageReturnClosesAFence", "```\r[[X]]\r```\r[[Y]]", {{"Y", 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TablesAfterContainers, PageShapeTest,
    ::testing::Values(
        // The setext heading ends the quote's paragraph: the table is not lazy.
        PageShapeCase{"AfterASetextHeadingInAQuote", "> Title\n> =\n| a | b |\n| - | - |\n| `x | [[L]] ` |", {{"L", 5}}},
        PageShapeCase{"AfterASetextHeading", "Title\n-\n| a |\n| - |\n| [[L]] |", {{"L", 5}}},
        // An empty item may not start where the line interrupts a paragraph,
        // not even inside a quote the line opens: "-" is the quote's text
        // and the rest its lazy lines.
        PageShapeCase{"AfterAQuoteOpenedInAParagraph", "x\n> -\na|b\n-|-\n`c|[[L]]`", {}},
        PageShapeCase{"AfterAnEmptyItemInAQuote", "> -\n\na|b\n-|-\n`c|[[L]]`", {{"L", 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In "a\n-:\n[[b|c]]" the "-:" row makes a one-column table, so the third line is a row whose bar
// splits the link, and nothing is found. A header of just "|" starts no table, so [[a|b]] stays
// text.
INSTANTIATE_TEST_SUITE_P(
    OneColumnTables, PageShapeTest,
    ::testing::Values(
        // An alignment colon makes a delimiter row without a bar, and a lone
        // bar heads no table.
        PageShapeCase{"DelimiterRowWithoutBars", "a\n-:\n[[b|c]]", {}},
        PageShapeCase{"LoneBarIsNoHeader", "|\n-|\n[[a|b]]", {{"a", 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Footnotes, PageShapeTest,
    ::testing::Values(
        // The page shows a definition only where a call it shows names it,
        // its later lines indented by four columns or lazy, and the first
        // definition of a label only.
        PageShapeCase{"NeverCalled", "[^1]: [[Note]]", {}},
        PageShapeCase{"SecondParagraphOfACalledOne", "x[^1]\n\n[^1]: First.\n\n    [[Note]] in the second paragraph.",
                      {{"Note", 5}}},
        PageShapeCase{"CodeInACalledOne", "x[^1]\n\n[^1]: a\n\n        [[A]]\n\n    [[B]]", {{"B", 7}}},
        PageShapeCase{"DefinitionEndsAParagraph", "`[[Note]]\n[^1]: `", {{"Note", 1}}},
        PageShapeCase{"LazyLineOfAnUncalledOne", "[^1]: b\n[[A]]\n\nx", {}},
        PageShapeCase{"CalledFromACalledOne", "a[^x]\n\n[^X]: b[^y] [[A]]\n[^y]: [[B]]\n[^z]: [[C]]", {{"A", 3}, {"B", 4}}},
        PageShapeCase{"OnlyTheFirstDefinitionOfALabel", "x[^a]\n\n[^a]: [[A]]\n\n[^A]: [[B]]", {{"A", 3}}},
        PageShapeCase{"LabelsMatchAsTheirCasesFold", "x[^SS]\n\n[^\u00DF]: [[A]]\n\n[^ss]: [[B]]", {{"A", 3}}},
        PageShapeCase{"CallInAnImageDescription", "![a[^1]](p.png)\n\n[^1]: [[A]]", {}},
        PageShapeCase{"CallInACellPastTheHeader", "| a |\n| - |\n| b | [^1] |\n\n[^1]: [[A]]", {}},
        PageShapeCase{"NestedDefinitionHoldsItsText", "x [^1]\n\n[^1]: [^2]: [[A]]\n\n[^2]: [[B]]", {}},
        // The reader lets a definition go on with the indentation of the
        // one right around it.
        PageShapeCase{"NestedDefinitionTakesItsParentsIndent", "x[^2]\n\n[^1]: a\n\n    [^2]: b\n\n    [[A]]", {{"A", 7}}},
        PageShapeCase{"IndentedByThree", "   [^1]: [[A]]", {}},
        PageShapeCase{"InAQuoteAfterItsCall", "> x[^1]\n[^1]: [[A]]\n\n[^2]: - [[C]]", {{"A", 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FootnoteCallsBeforeParentheses, PageShapeTest,
    ::testing::Values(
        // A call whose label has a definition, wherever that stands, is read
        // whole: the parentheses after it are text, not a link's tail. Without
        // a definition its brackets are a link's.
        PageShapeCase{"DefinedFurtherOn", "See [^a](b.md)\n\n[^a]: note", {}},
        PageShapeCase{"DefinedBefore", "[^a]: note\n\nSee [^a](b.md)", {}},
        PageShapeCase{"NotDefined", "See [^a](b.md)", {{"b.md", 1}}},
        PageShapeCase{"DefinedInAnotherCase", "See [^Note](b.md)\n\n[^NOTE]: x", {}},
        PageShapeCase{"WikiLinkInTheParentheses", "x [^1]([[A]])\n\n[^1]: note", {{"A", 1}}},
        PageShapeCase{"InsideALinksText", "[see [^a](x) more](c.md)\n\n[^a]: n", {{"c.md", 1}}},
        PageShapeCase{"ShowsItsDefinition", "x [^1](y.md) [[A]]\n\n[^1]: [[F]]", {{"A", 1}, {"F", 3}}},
        // A label may hold what would open a code span over its "]".
        PageShapeCase{"LabelHoldingABacktick", "x [^a`b] [[A]] `c\n\n[^a`b]: n", {{"A", 1}}},
        PageShapeCase{"UndefinedLabelHoldingABacktick", "x [^a`b] [[A]] `c", {}},
        // After "!", an image that closes takes the brackets: no call.
        PageShapeCase{"ImageOfTheLabel", "![^1](p.png) [[A]]\n\n[^1]: [[F]]", {{"A", 1}}},
        PageShapeCase{"ImageThatDoesNotClose", "![^1] [[A]]\n\n[^1]: [[F]]", {{"A", 1}, {"F", 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the three bytes dropped, "    [[Note]]" is indented code and "[^1]:" opens a footnote
// definition that nothing calls.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, PageShapeTest,
    ::testing::Values(
        // The page's reader drops it; lines keep their numbers.
        PageShapeCase{"BeforeIndentedCode", "\xEF\xBB\xBF    [[Note]]", {}},
        PageShapeCase{"BeforeMaths", "\xEF\xBB\xBF$$\n$$\n[[Note]]", {{"Note", 3}}},
        PageShapeCase{"BeforeAFootnote", "\xEF\xBB\xBF[^1]: [[Note]]\n\n[[After]]", {{"After", 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    RarerShapes, PageShapeTest,
    ::testing::Values(
        // An HTML block's end may take its opening's dashes or question mark;
        // after an odd run of "]" the reader looks for the first one again.
        PageShapeCase{"CommentEndingWhereItOpens", "<!-->\n[[a]]", {{"a", 2}}},
        PageShapeCase{"CommentOfThreeDashes", "<!--->\n[[a]]", {{"a", 2}}},
        PageShapeCase{"InstructionEndingWhereItOpens", "<?>\n[[a]]", {{"a", 2}}},
        PageShapeCase{"CharacterDataAfterAnOddRun", "<![CDATA[ x ]]]>\n[[a]]\n\n[[b]]", {}},
        // U+0000 reads as U+FFFD, in a link's name and in a destination.
        PageShapeCase{"NulInAWikiLink", "[[\0]]"s, {{"\xEF\xBF\xBD", 1}}},
        PageShapeCase{"NulAsADestination", "[ [[C]]](\0)"s, {}},
        // A blank line, however far indented, is no code that would hold
        // the item back.
        PageShapeCase{"IndentedBlankLineBeforeAnItemAtZero", "a\n    \n0.     [[b]]", {}},
        // A link in an image's description leaves the image whole.
        PageShapeCase{"LinkInAnImageDescription", "![a [[b]] [c](d)](e)", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The context is the whole line trimmed of surrounding whitespace, not a window around each link,
// so both references get the same text.
TEST(MarkdownParserContext, IsTheTrimmedLineSharedByItsReferences) {
  const ParsedDocument parsed = parse_markdown_knowledge("  a [[X]] b [x](y.md)  \nnext");
  ASSERT_EQ(parsed.references.size(), 2u);
  EXPECT_EQ(parsed.references[0].context, "a [[X]] b [x](y.md)");
  EXPECT_EQ(parsed.references[1].context, "a [[X]] b [x](y.md)");
}

// Each "é" is two bytes. The leading U+3000 is trimmed, and cutting after 240 characters keeps 480
// bytes, so the context holds only é's and the link, 300 characters in, falls outside it.
TEST(MarkdownParserContext, IsCutAfter240CharactersNotBytes) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += "\u00E9";
  line += "[[X]]";
  const ParsedDocument parsed = parse_markdown_knowledge("\u3000" + line);
  ASSERT_EQ(parsed.references.size(), 1u);
  EXPECT_EQ(parsed.references[0].context, line.substr(0, 480));
}

// The "s" suffix keeps the NUL inside the literal. A short line is stored whole with its NUL,
// while a NUL inside a link target reads as U+FFFD.
TEST(MarkdownParserContext, ShortLineIsKeptWholeWithItsNulCharacter) {
  const ParsedDocument parsed = parse_markdown_knowledge("a\0b [[X]]\n"s);
  ASSERT_EQ(parsed.references.size(), 1u);
  EXPECT_EQ(parsed.references[0].context, "a\0b [[X]]"s);
}

// A lone lead byte in the heading, an 0xFF byte and a cut-off three-byte sequence at the end must
// still leave one heading and the link X.
TEST(MarkdownParserRobustness, IllFormedBytesNeitherCrashNorHideLinks) {
  const ParsedDocument parsed = parse_markdown_knowledge("# \xC3\n\xFF [[X]] \xE2\x82");
  ASSERT_EQ(parsed.references.size(), 1u);
  EXPECT_EQ(parsed.references[0].target, "X");
  EXPECT_EQ(parsed.headings.size(), 1u);
}

TEST(MarkdownParserRobustness, LongRunsOfOpeningBracketsYieldNothing) {
  // Runs in linear time; a rescanning implementation would take minutes here.
  const std::string brackets(1 << 20, '[');
  // 2^20 "[" followed by "](" or "](x": no destination ever closes, so no reference is found.
  EXPECT_TRUE(parse_markdown_knowledge(brackets + "](").references.empty());
  EXPECT_TRUE(parse_markdown_knowledge(brackets + "](x").references.empty());
}

// Reserves the final size once, since callers build texts of up to millions of bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(MarkdownParserRobustness, LongLinesOfUnclosedConstructsStayLinear) {
  // Each opener searches for a closer that never comes; the searches share
  // their progress, so none of these takes more than a moment.
  for (const std::string_view piece : {"<!--", "<?", "<![CDATA[", "<a b='", "`x``", "$y$$", "[x](", "](", "[[a"}) {
    // 200,000 copies of each opener, then " [[End]]". At most one reference is allowed, since an
    // opener such as an unclosed "[[a" may take End into itself.
    const std::string line = repeated(piece, 200'000) + " [[End]]";
    const ParsedDocument parsed = parse_markdown_knowledge(line);
    EXPECT_LE(parsed.references.size(), 1u) << piece;
  }
  // A bare web address of a million dots ends at the space, so End after it is still a wiki link.
  // The next two lines nest 20,000 quotes or list items.
  EXPECT_EQ(refs_of("http://a" + repeated(".", 1'000'000) + " [[End]]"), (std::vector<Ref>{{"End", none, none}}));
  EXPECT_EQ(refs_of(repeated("> ", 20'000) + "[[Deep]]"), (std::vector<Ref>{{"Deep", none, none}}));
  EXPECT_EQ(refs_of(repeated("- ", 20'000) + "[[Deep]]"), (std::vector<Ref>{{"Deep", none, none}}));
}

TEST(MarkdownParserRobustness, LinesUnderDeepContainersCostWhatTheyHold) {
  // Blank lines, and lines that nested footnote definitions take whole,
  // go on through every container; passed one by one, the containers
  // would make each of these texts take minutes.
  const std::string footnotes = repeated("[^a]: ", 100'000) + "x\n";
  // 100,000 footnote definitions nested on one line, then 100,000 lines indented four columns that
  // continue them, a blank line and End.
  EXPECT_EQ(refs_of(footnotes + repeated("    y\n", 100'000) + "\n[[End]]"), (std::vector<Ref>{{"End", none, none}}));
  EXPECT_EQ(refs_of(footnotes + repeated("\n", 200'000) + "[[End]]"), (std::vector<Ref>{{"End", none, none}}));
  EXPECT_EQ(refs_of(repeated("- ", 20'000) + "x\n" + repeated("\n", 200'000) + "[[End]]"),
            (std::vector<Ref>{{"End", none, none}}));
}

// A link found beside a deep run of unclosed brackets, with its kind and line.
struct Found {
  ReferenceKind kind;
  Ref ref;
  std::uint64_t line;

  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& l) {
    return out << (l.kind == ReferenceKind::kWikiLink ? "wiki" : "md") << l.ref << "@" << l.line;
  }
};

TEST(MarkdownParserRobustness, LinesOfNestedListMarkersStayLinear) {
  // Every marker opens an item whose rest could be a thematic break; read
  // over again at each marker, each of these lines would take minutes.
  for (const std::string_view piece : {"- ", "* ", "-   ", "- \t", "* - "}) {
    // Half a million copies of each marker pattern, with only the innermost item holding "x
    // [[Deep]]".
    EXPECT_EQ(refs_of(repeated(piece, 500'000) + "x [[Deep]]"), (std::vector<Ref>{{"Deep", none, none}})) << piece;
  }
  // The innermost item holds a rule; the next line is no lazy part of it.
  EXPECT_EQ(refs_of(repeated("- ", 500'000) + "* * *\n[[After]]"), (std::vector<Ref>{{"After", none, none}}));
}

TEST(MarkdownSyntax, ThematicBreakTailsAnswerAsTheWholeCheck) {
  // Every line of up to seven bytes from the ones a rule is made of, and
  // every tail of each.
  constexpr std::string_view kBytes = "-*_ \tx";
  std::string line;
  // Walks every string of up to 7 bytes from kBytes: 1 + 6 + … + 6^7 = 335,923 lines. Each push is
  // undone after recursing, so one buffer serves every depth; the lambda gets itself as self so it
  // can recurse.
  const auto check_all = [&](const auto& self, std::size_t length) -> void {
    // Built once per line and then asked about each tail, including the empty one at from ==
    // line.size(). Each answer must match is_thematic_break run on that tail alone.
    const knowledge::ThematicBreakTails tails(line);
    for (std::size_t from = 0; from <= line.size(); ++from) {
      const std::string_view tail = std::string_view(line).substr(from);
      ASSERT_EQ(tails.holds(tail), knowledge::is_thematic_break(tail)) << "\"" << line << "\" from " << from;
    }
    if (line.size() == length) return;
    for (const char c : kBytes) {
      line.push_back(c);
      self(self, length);
      line.pop_back();
    }
  };
  check_all(check_all, 7);
}

// Like refs_of, but keeps each reference's kind and line so the deep-run cases can tell wiki links
// from Markdown links.
std::vector<Found> found_refs_of(const std::string& text) {
  std::vector<Found> refs;
  for (const ParsedReference& r : parse_markdown_knowledge(text).references) {
    refs.push_back(Found{r.kind, Ref{r.target, r.heading, r.display_text}, r.line});
  }
  return refs;
}

struct DeepRunCase {
  const char* name;
  std::string text;
  std::vector<Found> refs;
};

class DeepBracketRunTest : public ::testing::TestWithParam<DeepRunCase> {};

// Every pending bracket of the run is remembered until a "]" takes it; the
// links before the run, right against it and after it must come out as
// they always have.
TEST_P(DeepBracketRunTest, FindsTheLinksAroundTheRun) { EXPECT_EQ(found_refs_of(GetParam().text), GetParam().refs); }

// Length of each bracket run: 100,000 opening brackets.
constexpr std::size_t kDeep = 100'000;
constexpr ReferenceKind kWiki = ReferenceKind::kWikiLink;
constexpr ReferenceKind kMarkdown = ReferenceKind::kMarkdownLink;

INSTANTIATE_TEST_SUITE_P(
    Runs, DeepBracketRunTest,
    ::testing::Values(
        // The "x]" keeps the run's first "[[" from reaching a later "]]".
        DeepRunCase{"LinksBeforeBesideAndAfter",
                    "See [[Before]] and [b](b.md). " + std::string(kDeep, '[') +
                        "x] [[Adjacent|shown]] [c](c.md) after [[After#Part]]",
                    {{kWiki, {"Before", none, none}, 1},
                     {kMarkdown, {"b.md", none, "b"}, 1},
                     {kWiki, {"Adjacent", none, "shown"}, 1},
                     {kMarkdown, {"c.md", none, "c"}, 1},
                     {kWiki, {"After", "Part", none}, 1}}},
        // The innermost bracket opens the link; those below it stay text.
        DeepRunCase{"RunClosedByALink",
                    std::string(kDeep, '[') + "deep](deep.md) then ]](x.md) [[After]]",
                    {{kMarkdown, {"deep.md", none, "deep"}, 1}, {kWiki, {"After", none, none}, 1}}},
        DeepRunCase{"RunOfImageOpeners",
                    "![[Pic]] " + repeated("![", kDeep) + "x] ![alt](i.md) [t](t.md) [[End]]",
                    {{kWiki, {"Pic", none, none}, 1},
                     {kMarkdown, {"t.md", none, "t"}, 1},
                     {kWiki, {"End", none, none}, 1}}},
        DeepRunCase{"RunOnOneLineOfAParagraph",
                    "[[First]]\n" + std::string(kDeep, '[') + "\n[[Second]] [s](s.md\n]])\n[[Third]]",
                    {{kWiki, {"First", none, none}, 1},
                     {kWiki, {"Second", none, none}, 3},
                     {kWiki, {"Third", none, none}, 5}}},
        // Brackets far apart, and hundreds of links found between two of them.
        DeepRunCase{"BracketsFarApartWithManyLinksBetween",
                    repeated("[" + std::string(40, 'x'), 2'000) + repeated("[[w]]", 200) + "[ [[End]]](far.md)",
                    [] {
                      std::vector<Found> refs(200, Found{kWiki, {"w", none, none}, 1});
                      refs.push_back(Found{kMarkdown, {"far.md", none, "[[End]]"}, 1});
                      return refs;
                    }()}),
    [](const auto& info) { return std::string(info.param.name); });

// References come out in text order, each with its own kind.
TEST(MarkdownParserKinds, TellWikiLinksFromMarkdownLinks) {
  const ParsedDocument parsed = parse_markdown_knowledge("[[A]] [b](c.md)");
  ASSERT_EQ(parsed.references.size(), 2u);
  EXPECT_EQ(parsed.references[0].kind, ReferenceKind::kWikiLink);
  EXPECT_EQ(parsed.references[1].kind, ReferenceKind::kMarkdownLink);
}

}  // namespace
}  // namespace orvane
