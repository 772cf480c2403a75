#pragma once
// parse_markdown_knowledge: what the knowledge index keeps of one Markdown
// text — its ATX headings with anchor slugs, and its wiki links and inline
// links to ".md" files, each with its line and a line of context.
//
// Links are found where the page's CommonMark reader (with GFM tables,
// footnotes and dollar maths) would show them: not in fenced or indented
// code or maths, HTML blocks, link definitions, code or maths spans, raw
// HTML or autolinks, nor a wiki link inside a link's text or an image's
// description, nor in a footnote definition that no call the page shows
// names. So every wiki link the page shows as a chip is a stored reference,
// and no other. Lines end, and are numbered, as the page's reader ends them:
// at a line feed, a carriage return, or the two together. A byte-order mark
// that starts the text is no part of its blocks, as the page's reader drops
// it; the first line keeps it for its context and its heading.
//
// Pure and total: any text (even ill-formed UTF-8) gives a result, nothing
// is read or kept between calls, and the result owns all its texts. Runs in
// time linear in the text's length, whatever the text holds: a footnote
// call that the page reads one way or the other by whether its label has
// a definition, and whose definition comes further on, has the text read a
// second time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/knowledge_records.h"

namespace orvane {

enum class ReferenceKind { kWikiLink, kMarkdownLink };

struct ParsedReference {
  ReferenceKind kind = ReferenceKind::kWikiLink;
  std::string target;  // empty only for a wiki link with a heading, '[[#Setup]]'
  std::string context;  // the line, trimmed, at most 240 characters
  std::optional<std::string> heading;
  std::optional<std::string> display_text;
  std::uint64_t line = 0;

  friend bool operator==(const ParsedReference&, const ParsedReference&) = default;
};

struct ParsedDocument {
  std::vector<DocumentHeading> headings;     // in line order
  std::vector<ParsedReference> references;   // in line order, left to right
};

ParsedDocument parse_markdown_knowledge(std::string_view text);

// The anchor slug of one heading title, before duplicate numbering:
// lower-cased character by character, alphanumerics kept, runs of
// White_Space and '-' joined into one '-', everything else dropped;
// "section" when nothing is left.
std::string slugify_title(std::string_view title);

}  // namespace orvane
