#include "knowledge/parser/markdown_parser.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "knowledge/parser/footnote_visibility.h"
#include "knowledge/parser/link_scan.h"
#include "knowledge/parser/markdown_syntax.h"
#include "knowledge/unicode_text.h"

namespace orvane {
namespace {

using knowledge::trim;
using knowledge::trim_start;

constexpr std::size_t kMaxHeadingLevel = 6;

// The heading of one stripped line, without its slug; nullopt for none.
std::optional<DocumentHeading> read_heading(std::string_view stripped, std::uint64_t line_number) {
  std::size_t run = 0;
  while (run < stripped.size() && stripped[run] == '#') ++run;
  if (run == 0 || run > kMaxHeadingLevel || run >= stripped.size() || stripped[run] != ' ') return std::nullopt;
  std::string_view title = trim(stripped.substr(run + 1));
  while (!title.empty() && title.back() == '#') title.remove_suffix(1);
  title = trim(title);
  if (title.empty()) return std::nullopt;
  DocumentHeading heading;
  heading.title = std::string(title);
  heading.level = static_cast<std::uint8_t>(run);
  heading.line = line_number;
  return heading;
}

// Numbers repeated base slugs within one document: 'intro', 'intro-2', …
class SlugCounter {
 public:
  std::string assign(std::string base) {
    const std::size_t count = ++counts_[base];
    if (count == 1) return base;
    base += '-';
    base += std::to_string(count);
    return base;
  }

 private:
  std::unordered_map<std::string, std::size_t> counts_;
};

// Where the end of an HTML block of kinds 1 to 5 is looked for on its first
// line. The page's reader reads the marker's own dashes or question mark as
// part of the end, so "<!-->", "<!--->" and "<?>" end where they stand.
std::size_t html_end_search_start(int kind, std::string_view content) {
  const std::size_t open = content.find('<');
  switch (kind) {
    case 3:
      return open + 1;
    case 5:
      return open + 9;
    default:
      return open + 2;
  }
}

struct ParagraphLine {
  std::string_view content;
  std::uint64_t number = 0;
  std::string_view source;
};

// A block that holds other blocks: a block quote, or a list item or
// footnote definition whose lines are indented by `indent` columns past its
// parent's.
struct Container {
  enum class Kind { kQuote, kListItem, kFootnote };
  Kind kind = Kind::kListItem;
  std::size_t indent = 0;
  // A list item whose first line was blank and that holds nothing yet; and
  // whether a blank line has followed that one, after which the item takes
  // no more lines.
  bool blank_so_far = false;
  bool blank_line_after = false;
  // The innermost footnote definition that holds the container or is it,
  // numbered from 1 in the order they open; 0 for none.
  std::uint32_t footnote = 0;
};

// The columns of leading spaces and tabs (a tab reaching the next multiple
// of four), and the bytes they take.
struct Indent {
  std::size_t columns = 0;
  std::size_t bytes = 0;
};

Indent leading_indent(std::string_view text) {
  Indent indent;
  while (indent.bytes < text.size() && (text[indent.bytes] == ' ' || text[indent.bytes] == '\t')) {
    indent.columns = text[indent.bytes] == '\t' ? (indent.columns / 4 + 1) * 4 : indent.columns + 1;
    ++indent.bytes;
  }
  return indent;
}

// The columns a run of text takes, a tab reaching the next multiple of four.
std::size_t column_width(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns = c == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
  return columns;
}

// The bytes that take up at least `columns` columns of leading indentation.
std::size_t indent_bytes(std::string_view text, std::size_t columns) {
  std::size_t taken = 0;
  std::size_t bytes = 0;
  while (taken < columns && bytes < text.size() && (text[bytes] == ' ' || text[bytes] == '\t')) {
    taken = text[bytes] == '\t' ? (taken / 4 + 1) * 4 : taken + 1;
    ++bytes;
  }
  return bytes;
}

// Splits the text into the blocks the page's reader sees, line by line, as
// CommonMark does: containers (block quotes and list items) matched line by
// line with lazy paragraph lines; in them fenced and indented code, fenced
// maths, HTML blocks, ATX and setext headings, GFM tables and paragraphs,
// whose leading link definitions hold no link. Every run of inline text
// goes to the link scan.
//
// Each line is read twice over: as written (`source`), for its context and
// its stored heading, and with the tabs of its leading markers and
// indentation turned into spaces (`line`), for its blocks.
class DocumentParser {
 public:
  DocumentParser() = default;
  // A parser that knows every footnote label the text defines.
  explicit DocumentParser(std::unordered_set<std::string> defined_footnotes) {
    footnote_labels_.defined = std::move(defined_footnotes);
    footnote_labels_.complete = true;
  }

  // `skipped` bytes at the line's start are no part of its blocks: the
  // byte-order mark that the page's reader drops.
  void parse_line(std::string_view source, std::uint64_t line_number, std::size_t skipped = 0) {
    body_ = source.substr(skipped);
    const std::string_view line = expand_prefix_tabs(body_);
    rules_ = knowledge::ThematicBreakTails(line);
    std::size_t position = 0;
    const std::size_t matched = match_containers(line, position);
    if (leaf_ == Leaf::kFence || leaf_ == Leaf::kHtml) {
      if (matched == containers_.size()) {
        read_literal_line(line.substr(position));
        return;
      }
      leaf_ = Leaf::kNone;
    }
    read_heading_line(source, line_number);
    const std::string_view rest = line.substr(position);
    if (leaf_ == Leaf::kParagraph && matched < containers_.size() && continues_lazily(rest, line_number, source)) {
      return;
    }
    // Inside an open paragraph only some list items may start, and the
    // page's reader holds indented code (with the blank lines after it) to
    // the same rule; but only on a line that continues every open
    // container, and then for every item the line opens, as in "x" then
    // "> -".
    const bool interrupting =
        matched == containers_.size() && (leaf_ == Leaf::kParagraph || after_indented_code_);
    const bool closing = matched < containers_.size();
    if (closing) {
      close_leaf();
      keep_containers(matched);
      // Indented code ends with its containers, and holds the next line to
      // nothing.
      after_indented_code_ = false;
    }
    const bool opened = open_containers(line, position, interrupting);
    read_block_line(source, line_number, line.substr(position), opened);
    // The page's reader reads a line that closes containers and opens none
    // as a lazy one, and indented code begun on it ends with it.
    if (closing && !opened) after_indented_code_ = false;
  }

  // Whether a call was read as link brackets for want of a definition that
  // came further on in the text.
  bool misread_footnote_calls() const {
    const auto& labels = footnote_labels_;
    return std::any_of(labels.assumed_undefined.begin(), labels.assumed_undefined.end(),
                       [&](const std::string& key) { return labels.defined.contains(key); });
  }

  std::unordered_set<std::string> take_defined_footnotes() { return std::move(footnote_labels_.defined); }

  ParsedDocument take() {
    close_leaf();
    footnotes_.drop_hidden(result_.references);
    return std::move(result_);
  }

 private:
  enum class Leaf { kNone, kParagraph, kFence, kHtml, kTable };

  // How many open containers the line continues; `position` moves past
  // their markers. The items it continues note whether it is blank.
  //
  // Containers that go on without taking anything of the line are passed
  // a run at a time, so that a line costs what it holds and not the depth
  // of the containers around it.
  std::size_t match_containers(std::string_view line, std::size_t& position) {
    // Whether the container just continued is a footnote definition that
    // took its indentation: the page's reader lets a definition right inside
    // it go on with no indentation of its own, taking that one for its own.
    bool after_footnote_indent = false;
    std::size_t matched = 0;
    while (matched < containers_.size()) {
      Container& container = containers_[matched];
      const std::string_view rest = line.substr(position);
      if (container.kind == Container::Kind::kQuote) {
        const std::size_t end = knowledge::quote_marker_end(rest);
        if (end == knowledge::kNoMatch) break;
        position += end;
        after_footnote_indent = false;
        ++matched;
      } else if (knowledge::is_blank(rest)) {
        // Every container up to the next block quote goes on. An item still
        // waiting for its first text is always the innermost container.
        matched = next_container(quotes_, matched);
        if (matched == containers_.size()) containers_.back().blank_line_after = containers_.back().blank_so_far;
      } else if (container.kind == Container::Kind::kFootnote && after_footnote_indent && rest.front() != ' ' &&
                 rest.front() != '\t') {
        matched = next_container(non_footnotes_, matched);
      } else {
        if (container.blank_line_after || leading_indent(rest).columns < container.indent) break;
        container.blank_so_far = false;
        position += indent_bytes(rest, container.indent);
        after_footnote_indent = container.kind == Container::Kind::kFootnote;
        ++matched;
      }
    }
    return matched;
  }

  // The first of `indices` at or after `from`, or the number of containers.
  std::size_t next_container(const std::vector<std::size_t>& indices, std::size_t from) const {
    const auto found = std::lower_bound(indices.begin(), indices.end(), from);
    return found == indices.end() ? containers_.size() : *found;
  }

  void push_container(const Container& container) {
    const std::size_t index = containers_.size();
    if (container.kind == Container::Kind::kQuote) quotes_.push_back(index);
    if (container.kind != Container::Kind::kFootnote) non_footnotes_.push_back(index);
    containers_.push_back(container);
  }

  void keep_containers(std::size_t count) {
    containers_.resize(count);
    while (!quotes_.empty() && quotes_.back() >= count) quotes_.pop_back();
    while (!non_footnotes_.empty() && non_footnotes_.back() >= count) non_footnotes_.pop_back();
  }

  // Opens the block quotes, list items and footnote definitions that start
  // the rest of the line.
  bool open_containers(std::string_view line, std::size_t& position, bool interrupting) {
    bool opened = false;
    for (;;) {
      const std::string_view rest = line.substr(position);
      Container container;
      std::string_view label;
      std::size_t end = knowledge::quote_marker_end(rest);
      if (end != knowledge::kNoMatch) {
        container.kind = Container::Kind::kQuote;
      } else if (end = knowledge::list_item_content_offset(rest, interrupting, rules_.holds(rest));
                 end != knowledge::kNoMatch) {
        container.blank_so_far = knowledge::is_blank(rest.substr(end));
        container.indent = column_width(rest.substr(0, end));
        // An item with nothing after its marker still takes the column after it.
        if (container.blank_so_far && (end == 0 || (rest[end - 1] != ' ' && rest[end - 1] != '\t'))) {
          ++container.indent;
        }
      } else if (end = footnote_opening(rest, label); end != knowledge::kNoMatch) {
        // Whatever the label's width, the definition's later lines are
        // indented by four columns.
        container.kind = Container::Kind::kFootnote;
        container.indent = kFootnoteIndent;
      } else {
        return opened;
      }
      container.footnote = container.kind == Container::Kind::kFootnote ? define_footnote(label) : current_footnote();
      close_leaf();
      push_container(container);
      position += end;
      opened = true;
    }
  }

  std::uint32_t define_footnote(std::string_view label) {
    if (!footnote_labels_.complete) footnote_labels_.defined.insert(knowledge::footnote_key(label));
    return footnotes_.define(label);
  }

  // Where the footnote definition that `rest` opens has its text, as
  // footnote_definition_content answers; most lines start with their text
  // and are turned away at once.
  static std::size_t footnote_opening(std::string_view rest, std::string_view& label) {
    if (rest.empty() || (rest.front() != '[' && rest.front() != ' ')) return knowledge::kNoMatch;
    return knowledge::footnote_definition_content(rest, label);
  }

  // A line inside fenced code or an HTML block: no heading, no link.
  void read_literal_line(std::string_view content) {
    if (leaf_ == Leaf::kFence) {
      if (knowledge::closes_fence(fence_, content)) leaf_ = Leaf::kNone;
    } else if (html_kind_ >= 6) {
      if (knowledge::is_blank(content)) leaf_ = Leaf::kNone;
    } else if (knowledge::html_block_ends(html_kind_, content)) {
      leaf_ = Leaf::kNone;
    }
  }

  // Stored headings keep their own rule: read on the whole line with its
  // start trimmed, wherever the line is not code or HTML.
  void read_heading_line(std::string_view line, std::uint64_t line_number) {
    if (auto heading = read_heading(trim_start(line), line_number)) {
      heading->slug = slugs_.assign(slugify_title(heading->title));
      result_.headings.push_back(std::move(*heading));
    }
  }

  // Whether a line starts a block that ends an open paragraph or table. A
  // table gives way to more than a paragraph does: to a lone tag and to
  // indented code too.
  static bool starts_block(std::string_view content, Leaf open) {
    if (open == Leaf::kTable && knowledge::is_indented_code(content)) return true;
    return knowledge::opening_fence(content).marker != 0 ||
           knowledge::html_block_start(content, open == Leaf::kParagraph) != 0 ||
           knowledge::is_atx_heading(content) || knowledge::is_thematic_break(content);
  }

  // A line that continues the open paragraph although it does not continue
  // all of the paragraph's containers. Any list item may start here: the
  // paragraph is not the innermost open block of the line's containers.
  bool continues_lazily(std::string_view rest, std::uint64_t line_number, std::string_view line) {
    std::string_view label;
    if (knowledge::is_blank(rest) || knowledge::quote_marker_end(rest) != knowledge::kNoMatch ||
        knowledge::list_item_content_offset(rest, false, rules_.holds(rest)) != knowledge::kNoMatch ||
        footnote_opening(rest, label) != knowledge::kNoMatch ||
        starts_block(rest, Leaf::kParagraph)) {
      return false;
    }
    if (knowledge::html_block_start(rest, false) == 7) {
      // The page's reader ends the paragraph at a lazy line that holds only
      // a tag, and opens an HTML block in the paragraph's containers.
      flush_paragraph();
      leaf_ = Leaf::kHtml;
      html_kind_ = 7;
      return true;
    }
    add_paragraph_line(ParagraphLine{rest, line_number, line});
    return true;
  }

  void read_block_line(std::string_view line, std::uint64_t line_number, std::string_view content, bool opened) {
    if (!opened && leaf_ == Leaf::kTable) {
      if (!knowledge::is_blank(content) && !starts_block(content, Leaf::kTable)) {
        read_table_row(content, line_number, line);
        return;
      }
      leaf_ = Leaf::kNone;
    }
    if (!opened && leaf_ == Leaf::kParagraph && continue_paragraph(line, line_number, content)) return;
    start_block(line, line_number, content);
  }

  // Whether the line belongs to the open paragraph (or turns it into a
  // table or a heading).
  bool continue_paragraph(std::string_view line, std::uint64_t line_number, std::string_view content) {
    if (knowledge::is_setext_underline(content)) {
      // The paragraph becomes a heading and ends: no lazy line or table row
      // joins it after this.
      flush_paragraph();
      return true;
    }
    if (knowledge::is_blank(content) || starts_block(content, Leaf::kParagraph)) {
      flush_paragraph();
      return false;
    }
    if (knowledge::is_table_delimiter_row(content) && knowledge::is_table_header_row(last_line_->content) &&
        knowledge::count_table_cells(content) == knowledge::count_table_cells(last_line_->content)) {
      const ParagraphLine header = *last_line_;
      last_line_.reset();
      flush_paragraph();
      table_columns_ = knowledge::count_table_cells(content);
      read_table_row(header.content, header.number, header.source);
      leaf_ = Leaf::kTable;
      return true;
    }
    add_paragraph_line(ParagraphLine{content, line_number, line});
    return true;
  }

  void start_block(std::string_view line, std::uint64_t line_number, std::string_view content) {
    close_leaf();
    // A blank line, however far indented, is no code: it leaves the rule for
    // list items as the line before left it.
    if (knowledge::is_blank(content)) return;
    // Indented code, like a blank line or a rule, holds no link.
    if (knowledge::is_indented_code(content)) {
      after_indented_code_ = true;
      return;
    }
    after_indented_code_ = false;
    if (knowledge::is_thematic_break(content)) return;
    if (const knowledge::Fence fence = knowledge::opening_fence(content); fence.marker != 0) {
      // A formula of one line holds no link, and nothing after it is in it.
      if (fence.closed_on_its_line) return;
      fence_ = fence;
      leaf_ = Leaf::kFence;
      return;
    }
    if (const int kind = knowledge::html_block_start(content, false); kind != 0) {
      html_kind_ = kind;
      const bool ends_here =
          kind <= 5 && knowledge::html_block_ends(kind, content, html_end_search_start(kind, content));
      leaf_ = ends_here ? Leaf::kNone : Leaf::kHtml;
      return;
    }
    if (knowledge::is_atx_heading(content)) {
      scan_one_line(content, line_number, line);
      return;
    }
    leaf_ = Leaf::kParagraph;
    add_paragraph_line(ParagraphLine{content, line_number, line});
  }

  // A row's cells past the header's count are not shown, and hold no link.
  void read_table_row(std::string_view row, std::uint64_t line_number, std::string_view line) {
    std::size_t cell_number = 0;
    knowledge::for_each_table_cell(row, [&](std::string_view cell) {
      if (cell_number++ < table_columns_) scan_one_line(cell, line_number, line);
    });
  }

  void scan_one_line(std::string_view content, std::uint64_t line_number, std::string_view line) {
    one_line_.clear();
    one_line_.add_line(content, line_number, line);
    scan_inline(one_line_);
  }

  // A paragraph keeps its lines past the line being read, so they are kept
  // as views of the text itself rather than of the line's expanded copy.
  void add_paragraph_line(ParagraphLine line) {
    line.content = in_source(line.content);
    if (last_line_) paragraph_.add_line(last_line_->content, last_line_->number, last_line_->source);
    last_line_ = line;
  }

  void flush_paragraph() {
    if (last_line_) {
      paragraph_.add_line(last_line_->content, last_line_->number, last_line_->source);
      last_line_.reset();
    }
    if (!paragraph_.empty()) {
      scan_inline(paragraph_, knowledge::link_definitions_end(paragraph_.text()));
      paragraph_.clear();
    }
    if (leaf_ == Leaf::kParagraph) leaf_ = Leaf::kNone;
  }

  // The line as the blocks read it: where a tab stands among its leading
  // markers and blanks, with the spaces that tab reaches to from the line's
  // start, so "> \t[[x]]" holds a paragraph and ">\t  [[x]]" indented code.
  // The copy lasts until the next line.
  std::string_view expand_prefix_tabs(std::string_view source) {
    expanded_prefix_ = 0;
    // Most lines start with their text, and have no markers to read.
    if (source.empty() || !may_start_prefix(source.front())) return source;
    const std::size_t prefix = knowledge::block_prefix_end(source);
    if (source.substr(0, prefix).find('\t') == std::string_view::npos) return source;
    expanded_.clear();
    for (const char c : source.substr(0, prefix)) {
      if (c == '\t') {
        expanded_.append(kTabStop - expanded_.size() % kTabStop, ' ');
      } else {
        expanded_ += c;
      }
    }
    expanded_prefix_ = expanded_.size();
    source_prefix_ = prefix;
    expanded_.append(source.substr(prefix));
    return expanded_;
  }

  // The same text as `content`, a tail of the line being read, in the text.
  // Where it starts inside a tab, it takes the whole tab: leading blanks do
  // not count in a paragraph.
  std::string_view in_source(std::string_view content) const {
    const std::string_view source = body_;
    if (expanded_prefix_ == 0 || content.data() < expanded_.data() ||
        content.data() > expanded_.data() + expanded_.size()) {
      return content;
    }
    const std::size_t offset = expanded_.size() - content.size();
    if (offset >= expanded_prefix_) return source.substr(source_prefix_ + (offset - expanded_prefix_));
    std::size_t column = 0;
    std::size_t byte = 0;
    for (; byte < source_prefix_; ++byte) {
      column = source[byte] == '\t' ? column + kTabStop - column % kTabStop : column + 1;
      if (column > offset) break;
    }
    return source.substr(byte);
  }

  void close_leaf() {
    flush_paragraph();
    leaf_ = Leaf::kNone;
  }

  // Reads one run of inline text, noting what it holds for the footnote
  // definition it stands in, if any.
  void scan_inline(knowledge::InlineText& text, std::size_t from = 0) {
    const std::size_t first = result_.references.size();
    knowledge::scan_inline_links(text, result_.references, calls_, footnote_labels_, from);
    const std::uint32_t footnote = current_footnote();
    footnotes_.note_references(first, result_.references.size(), footnote);
    footnotes_.note_calls(footnote, calls_);
  }

  std::uint32_t current_footnote() const { return containers_.empty() ? 0 : containers_.back().footnote; }

  static constexpr std::size_t kTabStop = 4;
  static constexpr std::size_t kFootnoteIndent = 4;

  static bool may_start_prefix(char c) {
    return c == ' ' || c == '\t' || c == '>' || c == '-' || c == '+' || c == '*' || c == '[' || (c >= '0' && c <= '9');
  }

  std::vector<Container> containers_;
  // Where the block quotes stand among them, and the containers that are
  // no footnote definitions, in order.
  std::vector<std::size_t> quotes_;
  std::vector<std::size_t> non_footnotes_;
  // The line being read, as its blocks read it from the text.
  std::string_view body_;
  // Which tails of the line being read are thematic breaks.
  knowledge::ThematicBreakTails rules_;
  // The line being read, its leading tabs expanded, and how long the
  // expanded part is there and in the source; 0 when the line has no copy.
  std::string expanded_;
  std::size_t expanded_prefix_ = 0;
  std::size_t source_prefix_ = 0;
  Leaf leaf_ = Leaf::kNone;
  knowledge::Fence fence_;
  int html_kind_ = 0;
  std::size_t table_columns_ = 0;
  bool after_indented_code_ = false;
  // The open paragraph: its last line held apart, as it may yet turn out
  // to be a table's header row, and the lines before it.
  std::optional<ParagraphLine> last_line_;
  knowledge::InlineText paragraph_;
  knowledge::InlineText one_line_;
  SlugCounter slugs_;
  ParsedDocument result_;
  knowledge::FootnoteVisibility footnotes_;
  knowledge::FootnoteLabels footnote_labels_;
  // The footnote labels called in the run just scanned.
  std::vector<std::string> calls_;
};

}  // namespace

std::string slugify_title(std::string_view title) {
  std::string slug;
  std::string lowered;
  bool pending_separator = false;
  std::size_t i = 0;
  while (i < title.size()) {
    const knowledge::Decoded d = knowledge::decode_next(title, i);
    i = d.next;
    if (d.c < 0) continue;
    lowered.clear();
    knowledge::append_char_lower(lowered, static_cast<char32_t>(d.c));
    for (std::size_t j = 0; j < lowered.size();) {
      const knowledge::Decoded x = knowledge::decode_next(lowered, j);
      const auto code_point = static_cast<char32_t>(x.c);
      if (x.c >= 0 && knowledge::is_alphanumeric(code_point)) {
        if (pending_separator && !slug.empty()) slug += '-';
        slug.append(lowered, j, x.next - j);
        pending_separator = false;
      } else if (x.c >= 0 && (code_point == U'-' || knowledge::is_white_space(code_point))) {
        pending_separator = true;
      }
      j = x.next;
    }
  }
  if (slug.empty()) slug = "section";
  return slug;
}

namespace {

void read_lines(std::string_view text, DocumentParser& parser) {
  // The page's reader drops a byte-order mark that starts the text; the
  // line keeps it for its context and its stored heading.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t skipped = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  // A line ends at a line feed, a carriage return, or both together, as the
  // page's reader ends it. Most texts hold no carriage return, or one at
  // the end of every line: the next one is looked for only once passed.
  std::size_t next_return = text.find('\r');
  std::uint64_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    if (next_return < start) next_return = text.find('\r', start);
    const std::size_t search_end = std::min(next_return, text.size());
    const std::size_t feed = text.substr(0, search_end).find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? next_return : feed;
    if (end == std::string_view::npos) {
      parser.parse_line(text.substr(start), ++line_number, skipped);
      break;
    }
    parser.parse_line(text.substr(start, end - start), ++line_number, skipped);
    skipped = 0;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

}  // namespace

ParsedDocument parse_markdown_knowledge(std::string_view text) {
  std::unordered_set<std::string> defined_footnotes;
  {
    DocumentParser parser;
    read_lines(text, parser);
    if (!parser.misread_footnote_calls()) return parser.take();
    defined_footnotes = parser.take_defined_footnotes();
  }
  // A call that names a definition further on reads otherwise once that is
  // known: read the text again, knowing every definition from the start.
  // The first reading is gone by now, so the two never take memory at once.
  DocumentParser again(std::move(defined_footnotes));
  read_lines(text, again);
  return again.take();
}

}  // namespace orvane
