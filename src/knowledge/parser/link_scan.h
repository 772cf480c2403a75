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
#include <vector>

#include "knowledge/parser/markdown_parser.h"

namespace orvane::knowledge {

// One run of inline text: its lines joined by line feeds, each with its
// number and the whole source line its references take their context from.
// A run of one line is read where it stands, without a copy; the viewed
// texts must outlive the scan.
class InlineText {
 public:
  // Room for `bytes` of joined text, so a long run is copied once.
  void reserve(std::size_t bytes) { joined_.reserve(bytes); }
  void add_line(std::string_view content, std::uint64_t line_number, std::string_view source_line);
  bool empty() const { return lines_.empty(); }
  void clear();

  std::string_view text() const { return text_; }
  // The line holding byte `position` of text(); positions must be asked in
  // ascending order between two calls of rewind().
  std::size_t line_at(std::size_t position);
  void rewind() { cursor_ = 0; }
  std::uint64_t line_number(std::size_t line) const { return lines_[line].number; }
  std::string_view source_line(std::size_t line) const { return lines_[line].source; }

 private:
  struct Line {
    std::size_t start = 0;  // offset in text_
    std::uint64_t number = 0;
    std::string_view source;
  };
  std::string_view text_;  // the one line, or joined_
  std::string joined_;
  std::vector<Line> lines_;
  std::size_t cursor_ = 0;
};

// Appends the references of `inline_text` to `out`, left to right. Linear
// in the text's length: every search only moves forward.
void scan_inline_links(InlineText& inline_text, std::vector<ParsedReference>& out);

// The context of a line: trimmed, cut after 240 characters.
std::string_view line_context(std::string_view line);

// The text between "[[" and "]]" read as a wiki link: "\|" stands for the
// alias bar, then the first "|" ends the target part and the first "#" of
// that part starts the heading. Nothing when neither target nor heading
// remains.
std::optional<ParsedReference> read_wiki_link(std::string_view inner);

}  // namespace orvane::knowledge
