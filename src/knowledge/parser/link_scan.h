#pragma once
// The inline link scan, used by parse_markdown_knowledge: finds the wiki
// links and ".md" Markdown links of one run of inline text (a paragraph, a
// heading or a table cell), in the order the page's Markdown reader finds
// them, so that what the page shows as a wiki link is what the index stores.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "knowledge/parser/markdown_parser.h"

namespace orvane::knowledge {

// One run of inline text: its lines joined by line feeds, each with its
// number and the whole source line its references take their context from.
// A run of one line is read where it stands, without a copy; the viewed
// texts must outlive the scan. A paragraph may hold millions of short
// lines, so each line's number and source are kept as small differences
// from the line before, in a few bytes; the source lines of one run must
// be views into one text, in the order they stand there.
class InlineText {
 public:
  void add_line(std::string_view content, std::uint64_t line_number, std::string_view source_line);
  bool empty() const { return text_.data() == nullptr; }
  void clear();

  std::string_view text() const { return text_; }

  struct Line {
    std::size_t index = 0;  // 0 for the run's first line
    std::uint64_t number = 0;
    std::string_view source;
  };
  // The line holding byte `position` of text(); positions must be asked in
  // ascending order between two calls of rewind().
  const Line& line_at(std::size_t position);
  void rewind();

 private:
  void push_number(std::uint64_t number);
  std::uint64_t read_number();
  void read_next_line();

  std::string_view text_;  // the one line, or joined_
  std::string joined_;
  std::vector<std::uint8_t> lines_;  // per line: number step, gap before its source, source size
  std::uint64_t last_number_ = 0;
  const char* last_source_end_ = nullptr;
  const char* first_source_ = nullptr;
  // Where line_at stands: the line, its end in text_, the next record.
  Line current_;
  std::size_t current_end_ = 0;
  std::size_t next_record_ = 0;
};

// The footnote labels of one document that have a definition, by
// footnote_key. The page reads "[^label]" whole as a call where its label
// has one, and its brackets as a link's where not; the two readings part
// only before a "(" or where the label holds the first byte of a code span,
// a formula or a tag, and only there is a label looked up. While the
// document is still being read, a definition may yet come further on: a
// label without one so far is then read as a link's brackets and noted in
// `assumed_undefined`, so that the caller can tell whether that held.
struct FootnoteLabels {
  std::unordered_set<std::string> defined;
  bool complete = false;
  std::unordered_set<std::string> assumed_undefined;
};

// Appends the references of `inline_text` from byte `from` on to
// `references`, left to right, and the footnotes it calls where the page
// shows them, by footnote_key, to `footnote_calls`, whether or not they are
// defined. Linear in the text's length: every search only moves forward.
void scan_inline_links(InlineText& inline_text, std::vector<ParsedReference>& references,
                       std::vector<std::string>& footnote_calls, FootnoteLabels& footnotes, std::size_t from = 0);

// The context of a line: trimmed, cut after 240 characters.
std::string_view line_context(std::string_view line);

// The text between "[[" and "]]" read as a wiki link: "\|" stands for the
// alias bar, then the first "|" ends the target part and the first "#" of
// that part starts the heading. Nothing when neither target nor heading
// remains.
std::optional<ParsedReference> read_wiki_link(std::string_view inner);

}  // namespace orvane::knowledge
