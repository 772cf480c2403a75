#pragma once
// The pieces of CommonMark (with GFM tables and dollar maths) that decide
// where links can be: raw HTML, autolinks, inline link tails and the block
// starts of the parser. Each matcher reads forward from a position and
// answers where its construct ends, or npos.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::knowledge {

inline constexpr std::size_t kNoMatch = std::string_view::npos;

// The first occurrence of a needle at or after a position. Callers ask with
// positions that never go back, so an earlier answer that is still at or
// after the new position is still the first one: a text is searched at most
// once per needle in all, which keeps a line of a million "<!--" linear.
class ForwardSearch {
 public:
  ForwardSearch(std::string_view haystack, std::string_view needle) : haystack_(haystack), needle_(needle) {}

  std::size_t find(std::size_t from) {
    if (!searched_ || (found_ != kNoMatch && found_ < from)) {
      found_ = haystack_.find(needle_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view haystack_;
  std::string_view needle_;
  std::size_t found_ = kNoMatch;
  bool searched_ = false;
};

bool is_ascii_punctuation(char c);
bool is_blank(std::string_view text);  // only spaces and tabs, or empty
// Indented by four columns or more: indented code where a block may start.
bool is_indented_code(std::string_view text);
char ascii_lower(char c);

// Inline raw HTML and autolinks, tried at a "<". The searches are shared by
// every attempt on one text, so the text is read once per needle.
class AngleMatcher {
 public:
  explicit AngleMatcher(std::string_view text);
  // Where the autolink or raw HTML that starts at `at` ends, or kNoMatch.
  std::size_t match(std::size_t at);
  // Where the opening or closing tag that starts at `at` ends, or kNoMatch.
  std::size_t match_element(std::size_t at);

 private:
  std::size_t match_autolink(std::size_t at) const;
  std::size_t match_tag(std::size_t at);
  std::size_t match_closing_tag(std::size_t at) const;
  std::size_t match_special(std::size_t at);

  std::string_view text_;
  ForwardSearch comment_end_;
  ForwardSearch instruction_end_;
  ForwardSearch cdata_end_;
  ForwardSearch angle_end_;
  ForwardSearch double_quote_;
  ForwardSearch single_quote_;
};

// GFM's literal autolinks: an "http://", "https://" or "www." address
// written without angle brackets, which takes the brackets, backticks and
// dollars of its path with it. `at` is the address's first byte; the
// caller has checked that no link bracket is open.
class LiteralAutolinkMatcher {
 public:
  explicit LiteralAutolinkMatcher(std::string_view text) : text_(text) {}
  std::size_t match(std::size_t at);

 private:
  std::size_t match_domain(std::size_t at);
  std::size_t match_path(std::size_t at);
  bool is_trail(std::size_t at);

  std::string_view text_;
  // The last run of trailing punctuation looked at, and whether it ends the address.
  std::size_t trail_from_ = kNoMatch;
  std::size_t trail_to_ = kNoMatch;
  bool trail_ends_ = false;
};

// The end of an inline link's "(destination 'title')" that starts with the
// "(" at `open`, or kNoMatch when no valid one starts there.
std::size_t match_link_tail(std::string_view text, std::size_t open);

// The kind (1 to 7) of the HTML block that a line's content starts, or 0.
// Kind 7 cannot interrupt a paragraph.
int html_block_start(std::string_view content, bool interrupts_paragraph);
// Whether a line ends an HTML block of kind 1 to 5; `from` skips the start.
bool html_block_ends(int kind, std::string_view content, std::size_t from = 0);

// A code fence or a display maths fence ("$$") that a line's content opens.
// Display maths closes at the first line, the opening one included, that ends
// with an unescaped run of at least as many dollars as opened it; it does not
// open where another such run stands inside the opening line ("$$x$$ is
// small" is a paragraph with inline maths).
struct Fence {
  char marker = 0;  // '`', '~' or '$'; 0 when none
  std::size_t length = 0;
  bool closed_on_its_line = false;  // "$$x$$": a formula of one line
};
Fence opening_fence(std::string_view content);
bool closes_fence(const Fence& fence, std::string_view content);

bool is_atx_heading(std::string_view content);
bool is_thematic_break(std::string_view content);
// Which tails of one line are thematic breaks, after one pass over the
// line's end: a line of nested list markers ("- - - … x") asks at each of
// its markers, and reading the rest of the line every time would cost the
// square of its length.
class ThematicBreakTails {
 public:
  explicit ThematicBreakTails(std::string_view line = {});
  // is_thematic_break(tail), for a tail of the line (a view that ends
  // where the line does).
  bool holds(std::string_view tail) const;

 private:
  std::string_view line_;
  // The byte of the rule the line could end in ('*', '-' or '_'; 0 when it
  // ends in none or in fewer than three), where the run of that byte and
  // blanks at the line's end starts, and the last place with three of
  // them still ahead.
  char marker_ = 0;
  std::size_t run_start_ = 0;
  std::size_t last_start_ = 0;
};
// A run of "=" or of "-" with blanks after it: under a paragraph, it makes
// the paragraph a heading and ends it.
bool is_setext_underline(std::string_view content);
// Where the block-quote markers, list-item markers, footnote definition
// labels and blanks that begin a line end: the part of a line where a tab
// stands for the spaces up to the next multiple of four columns, counted
// from the line's start.
std::size_t block_prefix_end(std::string_view line);
// Where the link reference definitions that begin a paragraph's text (its
// lines joined by line feeds) end, and its inline text begins; 0 when it
// begins with none. A definition is a label, ":", a destination and an
// optional title, and runs to the end of its last line; one that does not
// is inline text, and so is everything after it.
std::size_t link_definitions_end(std::string_view paragraph);
// Where the text of a bullet or ordered list item that `content` opens
// starts, or kNoMatch. An item that interrupts a paragraph must hold text,
// and if ordered must start at 1. No item opens where `content` is a
// thematic break, which the caller tells.
std::size_t list_item_content_offset(std::string_view content, bool interrupts_paragraph, bool thematic_break);
// A footnote's label, from the "^" at `caret`: up to 999 characters
// (counted as UTF-16 code units, as the page's reader counts them), none of
// them a blank, a line ending or an unescaped "[", then "]". Where it ends,
// past the "]", or kNoMatch.
std::size_t footnote_label_end(std::string_view text, std::size_t caret);
// Where the text of the footnote definition that `content` opens starts:
// up to three spaces, "[^", its label, "]:", then every blank, so that its
// first line holds no indented code. kNoMatch when none opens; `label` is
// then left as it was.
std::size_t footnote_definition_content(std::string_view content, std::string_view& label);
// The key under which the page's reader matches a footnote call with its
// definition: the label lower-cased, then upper-cased.
std::string footnote_key(std::string_view label);
// Where the text after a block-quote marker (up to three spaces, ">", one
// optional space) starts, or kNoMatch.
std::size_t quote_marker_end(std::string_view content);
// The cells of a GFM table row, split at the bars that no backslash escapes.
std::size_t count_table_cells(std::string_view row);
// Whether a paragraph's last line may head a table: any but a lone bar.
bool is_table_header_row(std::string_view row);
// A delimiter row ("| --- | :-: |", or "-:" for one column); its cell count
// is count_table_cells.
bool is_table_delimiter_row(std::string_view row);

std::string_view trim_table_row(std::string_view row);

template <typename Visit>
void for_each_table_cell(std::string_view row, Visit visit) {
  row = trim_table_row(row);
  std::size_t start = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size()) {
      ++i;
    } else if (row[i] == '|') {
      visit(row.substr(start, i - start));
      start = i + 1;
    }
  }
  visit(row.substr(start));
}

}  // namespace orvane::knowledge
