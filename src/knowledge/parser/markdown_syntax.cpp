#include "knowledge/parser/markdown_syntax.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include <unicode/uchar.h>

#include "knowledge/unicode_text.h"

namespace orvane::knowledge {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
bool is_line_ending(char c) { return c == '\n' || c == '\r'; }
bool is_tag_whitespace(char c) { return is_space_or_tab(c) || is_line_ending(c); }
// Bytes 0x80 and up read as negative chars, and the cast turns them into 0x80 to 0xff, so UTF-8
// lead and continuation bytes never count as controls.
bool is_ascii_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// Only spaces and tabs are skipped; a line ending stays, so a view holding "\r" is not blank to
// is_blank.
std::string_view skip_leading_whitespace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space_or_tab(text[i])) ++i;
  return text.substr(i);
}

// The text after at most three columns of indentation, or nothing when it
// is indented further (indented code, or a continuation line).
std::optional<std::string_view> skip_block_indent(std::string_view text) {
  // Tabs count to the next multiple of four columns, so "  \t" is already indented code and gives
  // nothing back.
  if (is_indented_code(text)) return std::nullopt;
  return skip_leading_whitespace(text);
}

// Only `text` is lowered, so `prefix` must be given in lower case; an upper-case letter in it
// never matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Tries every start in turn, so the cost is the text's length times the needle's; the needles used
// here are a few bytes long.
bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (starts_with_ignoring_case(text.substr(i), needle)) return true;
  }
  return false;
}

// The raw-text elements whose blocks run to their closing tag.
constexpr std::array<std::string_view, 4> kRawNames = {"pre", "script", "style", "textarea"};

// The block-level names that open an HTML block running to a blank line.
constexpr std::array<std::string_view, 62> kBlockNames = {
    "address", "article", "aside",    "base",     "basefont", "blockquote", "body",     "caption",  "center",
    "col",     "colgroup", "dd",      "details",  "dialog",   "dir",        "div",      "dl",       "dt",
    "fieldset", "figcaption", "figure", "footer", "form",     "frame",      "frameset", "h1",       "h2",
    "h3",      "h4",       "h5",      "h6",       "head",     "header",     "hr",       "html",     "iframe",
    "legend",  "li",       "link",    "main",     "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",  "p",       "param",    "search",   "section",    "summary",  "table",    "tbody",
    "td",      "tfoot",    "th",      "thead",    "title",    "tr",         "track",    "ul"};

// A tag name is an ASCII letter, then letters, digits and hyphens; for "<div class" read from 1 it
// returns 4, the offset just past the name.
std::size_t tag_name_end(std::string_view text, std::size_t at) {
  if (at >= text.size() || !is_ascii_letter(text[at])) return kNoMatch;
  std::size_t i = at + 1;
  while (i < text.size() && (is_ascii_alnum(text[i]) || text[i] == '-')) ++i;
  return i;
}

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

// The name is lowered before the comparison, so "PRE" and "Pre" match "pre"; every candidate in
// both tables is already lower case.
template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  const std::string lowered = lower_ascii(name);
  for (const std::string_view candidate : names) {
    if (lowered == candidate) return true;
  }
  return false;
}

// Unlike skip_leading_whitespace this also skips line endings, which lets a tag and its attributes
// run over several lines.
std::size_t skip_tag_whitespace(std::string_view text, std::size_t i) {
  while (i < text.size() && is_tag_whitespace(text[i])) ++i;
  return i;
}

// JavaScript's "\\s", which GFM's autolink literals stop at.
bool is_script_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

// Unicode punctuation or symbol (general categories P and S).
bool is_unicode_punctuation(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

// The punctuation that a literal autolink drops from its end when nothing but more of it, white
// space, a "<" or the text's end follows.
bool is_simple_trail(char c) { return std::string_view("!\"')*,.:;?_~").find(c) != std::string_view::npos; }

}  // namespace

// The four ranges hold 15, 7, 6 and 4 characters, the 32 printable ASCII characters that are
// neither letters, digits nor the space.
bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// True for an empty view or one of spaces and tabs only; a carriage return or line feed makes it
// non-blank.
bool is_blank(std::string_view text) { return skip_leading_whitespace(text).empty(); }

// Reads only the leading blanks and stops at the first other character; for example " \tx" reaches
// column 4 at the tab and gives true.
bool is_indented_code(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      columns = (columns / 4 + 1) * 4;
    } else {
      break;
    }
    if (columns >= 4) return true;
  }
  return false;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Each ForwardSearch is built over the same text as the matcher and holds one closing sequence, so
// a closer search needs only the offset to start from.
AngleMatcher::AngleMatcher(std::string_view text)
    : text_(text),
      comment_end_(text, "-->"),
      instruction_end_(text, "?>"),
      cdata_end_(text, "]]>"),
      angle_end_(text, ">"),
      double_quote_(text, "\""),
      single_quote_(text, "'") {}

// `at` is taken to be a '<'. An autolink is tried first; otherwise the byte after it chooses a
// closing tag, a comment, instruction, CDATA or declaration, or an opening tag. The answer is the
// offset just past the closing '>' or kNoMatch.
std::size_t AngleMatcher::match(std::size_t at) {
  if (const std::size_t end = match_autolink(at); end != kNoMatch) return end;
  // A '<' that ends the text can start no tag, comment or declaration.
  if (at + 1 >= text_.size()) return kNoMatch;
  const char next = text_[at + 1];
  if (next == '/') return match_closing_tag(at);
  if (next == '!' || next == '?') return match_special(at);
  return match_tag(at);
}

// Reads tags only, with no autolinks or comments, as the seventh kind of HTML block in
// html_block_start needs.
std::size_t AngleMatcher::match_element(std::size_t at) {
  return at + 1 < text_.size() && text_[at + 1] == '/' ? match_closing_tag(at) : match_tag(at);
}

// For "<ab:x>" the scheme "ab" is 2 long and the scan stops at '>'. The scheme loop may run to 33
// characters so that a 33-character scheme is seen and refused by the length test. When the URI
// form fails, the same text is read again as an e-mail address.
std::size_t AngleMatcher::match_autolink(std::size_t at) const {
  std::size_t i = at + 1;
  // A URI: a scheme of 2 to 32 characters, ":", then no space, control or angle bracket.
  if (i < text_.size() && is_ascii_letter(text_[i])) {
    std::size_t j = i + 1;
    while (j < text_.size() && j - i < 33 &&
           (is_ascii_alnum(text_[j]) || text_[j] == '+' || text_[j] == '.' || text_[j] == '-')) {
      ++j;
    }
    if (j < text_.size() && text_[j] == ':' && j - i >= 2 && j - i <= 32) {
      for (++j; j < text_.size(); ++j) {
        const char c = text_[j];
        if (c == '>') return j + 1;
        if (c == '<' || c == ' ' || is_ascii_control(c)) break;
      }
    }
  }
  // An e-mail address.
  static constexpr std::string_view kLocalExtra = ".!#$%&'*+/=?^_`{|}~-";
  // The e-mail form: a non-empty local part of the listed characters, '@', then labels of up to 63
  // letters, digits or hyphens joined by dots, with no label starting or ending with '-', and '>'
  // right after the last label.
  std::size_t j = i;
  while (j < text_.size() && (is_ascii_alnum(text_[j]) || kLocalExtra.find(text_[j]) != std::string_view::npos)) ++j;
  if (j == i || j >= text_.size() || text_[j] != '@') return kNoMatch;
  ++j;
  for (;;) {
    const std::size_t label = j;
    while (j < text_.size() && j - label < 63 && (is_ascii_alnum(text_[j]) || text_[j] == '-')) ++j;
    // A 64th label character stops the loop, and then the test for '>' or '.' below refuses it.
    if (j == label || text_[label] == '-' || text_[j - 1] == '-') return kNoMatch;
    if (j >= text_.size()) return kNoMatch;
    if (text_[j] == '>') return j + 1;
    if (text_[j] != '.') return kNoMatch;
    ++j;
  }
}

// Reads a name, then attributes, each after whitespace and each with an optional "=" value that is
// double-quoted, single-quoted or unquoted, up to ">" or "/>". For `<a href="x">` the name ends at
// 2, href's quoted value is found through double_quote_, and the '>' ends the match at 12.
std::size_t AngleMatcher::match_tag(std::size_t at) {
  std::size_t i = tag_name_end(text_, at + 1);
  if (i == kNoMatch) return kNoMatch;
  for (;;) {
    const std::size_t after_space = skip_tag_whitespace(text_, i);
    if (after_space >= text_.size()) return kNoMatch;
    const char c = text_[after_space];
    if (c == '>') return after_space + 1;
    if (c == '/') return after_space + 1 < text_.size() && text_[after_space + 1] == '>' ? after_space + 2 : kNoMatch;
    // An attribute needs whitespace before it.
    if (after_space == i) return kNoMatch;
    if (!(is_ascii_letter(c) || c == '_' || c == ':')) return kNoMatch;
    i = after_space + 1;
    while (i < text_.size() && (is_ascii_alnum(text_[i]) || text_[i] == '_' || text_[i] == '.' || text_[i] == ':' ||
                                text_[i] == '-')) {
      ++i;
    }
    const std::size_t before_equals = skip_tag_whitespace(text_, i);
    // An attribute with no "=" after it has no value; the loop goes on from the end of its name.
    if (before_equals >= text_.size() || text_[before_equals] != '=') continue;
    std::size_t value = skip_tag_whitespace(text_, before_equals + 1);
    if (value >= text_.size()) return kNoMatch;
    if (text_[value] == '"' || text_[value] == '\'') {
      ForwardSearch& quote = text_[value] == '"' ? double_quote_ : single_quote_;
      // A quoted value may hold line endings and '>' up to its closing quote.
      const std::size_t close = quote.find(value + 1);
      if (close == kNoMatch) return kNoMatch;
      i = close + 1;
    } else {
      static constexpr std::string_view kUnquotedStop = "\"'=<>`";
      std::size_t j = value;
      while (j < text_.size() && !is_tag_whitespace(text_[j]) && kUnquotedStop.find(text_[j]) == std::string_view::npos) {
        ++j;
      }
      if (j == value) return kNoMatch;
      i = j;
    }
  }
}

// A closing tag takes no attributes: "</", a name, optional whitespace and '>'.
std::size_t AngleMatcher::match_closing_tag(std::size_t at) const {
  const std::size_t name_end = tag_name_end(text_, at + 2);
  if (name_end == kNoMatch) return kNoMatch;
  const std::size_t i = skip_tag_whitespace(text_, name_end);
  return i < text_.size() && text_[i] == '>' ? i + 1 : kNoMatch;
}

// Comments, processing instructions and CDATA run to their closers wherever these are; a
// declaration ("<!" and a letter) runs to the next '>'.
std::size_t AngleMatcher::match_special(std::size_t at) {
  const std::string_view rest = text_.substr(at);
  auto end_of = [](std::size_t found, std::size_t length) { return found == kNoMatch ? kNoMatch : found + length; };
  // "<!-->" and "<!--->" are whole comments: the closing "-->" may share the opening's dashes.
  if (rest.starts_with("<!--")) return end_of(comment_end_.find(at + 2), 3);
  // The search starts after "<?", so the "?" of the opener never counts as part of its closer.
  if (rest.starts_with("<?")) return end_of(instruction_end_.find(at + 2), 2);
  if (rest.starts_with("<![CDATA[")) return end_of(cdata_end_.find(at + 9), 3);
  if (rest.size() > 2 && rest[1] == '!' && is_ascii_letter(rest[2])) return end_of(angle_end_.find(at + 3), 1);
  return kNoMatch;
}

std::size_t LiteralAutolinkMatcher::match(std::size_t at) {
  const std::string_view rest = text_.substr(at);
  std::size_t after_prefix = kNoMatch;
  if (starts_with_ignoring_case(rest, "www.")) {
    const bool after_allowed =
        at == 0 || std::string_view(" \t\r\n(*_[]~").find(text_[at - 1]) != std::string_view::npos;
    if (!after_allowed || rest.size() == 4) return kNoMatch;
    after_prefix = at;
  } else {
    if (at > 0 && is_ascii_letter(text_[at - 1])) return kNoMatch;
    std::size_t slashes = kNoMatch;
    if (starts_with_ignoring_case(rest, "http://")) slashes = 7;
    if (starts_with_ignoring_case(rest, "https://")) slashes = 8;
    if (slashes == kNoMatch || at + slashes >= text_.size()) return kNoMatch;
    const Decoded first = decode_next(text_, at + slashes);
    const auto c = static_cast<char32_t>(first.c);
    if (first.c < 0 || is_ascii_control(text_[at + slashes]) || is_script_whitespace(c) || is_unicode_punctuation(c)) {
      return kNoMatch;
    }
    after_prefix = at + slashes;
  }
  const std::size_t domain_end = match_domain(after_prefix);
  return domain_end == kNoMatch ? kNoMatch : match_path(domain_end);
}

// Reads up to white space or punctuation other than '-'; '.' and '_' that are followed by trailing
// punctuation end it. An underscore in either of the last two labels refuses the address: in
// "a_b.c" the dot moves the underscore to the last-but-one label. A byte that does not decode
// counts as a domain character.
std::size_t LiteralAutolinkMatcher::match_domain(std::size_t at) {
  bool seen = false;
  bool underscore_in_last = false;
  bool underscore_in_last_but_one = false;
  std::size_t i = at;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == '.' || c == '_') {
      if (is_trail(i)) break;
      if (c == '_') {
        underscore_in_last = true;
      } else {
        underscore_in_last_but_one = underscore_in_last;
        underscore_in_last = false;
      }
      ++i;
      continue;
    }
    const Decoded d = decode_next(text_, i);
    const auto code = static_cast<char32_t>(d.c);
    if (d.c >= 0 && (is_script_whitespace(code) || (code != U'-' && is_unicode_punctuation(code)))) break;
    seen = true;
    i = d.next;
  }
  if (underscore_in_last || underscore_in_last_but_one || !seen) return kNoMatch;
  return i;
}

std::size_t LiteralAutolinkMatcher::match_path(std::size_t at) {
  std::size_t opened = 0;
  std::size_t closed = 0;
  std::size_t i = at;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == '(') {
      ++opened;
      ++i;
      continue;
    }
    if (c == ')' && closed < opened) {
      ++closed;
      ++i;
      continue;
    }
    if (std::string_view("!\"&')*,.:;<?]_~").find(c) != std::string_view::npos) {
      // Non-trailing punctuation stays in the path, and a ')' taken this way still counts as
      // closed.
      if (is_trail(i)) return i;
      if (c == ')') ++closed;
      ++i;
      continue;
    }
    const Decoded d = decode_next(text_, i);
    if (d.c >= 0 && is_script_whitespace(static_cast<char32_t>(d.c))) return i;
    i = d.next;
  }
  return i;
}

// Whether the punctuation from `at` on trails the address rather than
// belonging to it: it runs to the end, to white space or to a "<".
bool LiteralAutolinkMatcher::is_trail(std::size_t at) {
  // Callers move left to right through a run, so answering from the kept range keeps the whole
  // scan linear.
  if (trail_from_ != kNoMatch && at >= trail_from_ && at <= trail_to_) return trail_ends_;
  std::size_t i = at;
  // A run of plain trailing punctuation gives every position in it the same answer.
  while (i < text_.size() && is_simple_trail(text_[i])) ++i;
  const std::size_t run_end = i;
  bool ends = false;
  for (;;) {
    if (i >= text_.size()) {
      ends = true;
      break;
    }
    const char c = text_[i];
    if (is_simple_trail(c)) {
      ++i;
    } else if (c == '&') {
      std::size_t j = i + 1;
      while (j < text_.size() && is_ascii_letter(text_[j])) ++j;
      if (j == i + 1 || j >= text_.size() || text_[j] != ';') break;
      i = j + 1;
    } else if (c == ']') {
      ++i;
      if (i >= text_.size() || text_[i] == '(' || text_[i] == '[' || is_tag_whitespace(text_[i])) {
        ends = true;
        break;
      }
      const Decoded d = decode_next(text_, i);
      if (d.c >= 0 && is_script_whitespace(static_cast<char32_t>(d.c))) {
        ends = true;
        break;
      }
    } else {
      const Decoded d = decode_next(text_, i);
      ends = c == '<' || (d.c >= 0 && is_script_whitespace(static_cast<char32_t>(d.c)));
      break;
    }
  }
  // Only a run of simple trailing characters is kept; a start at '&' or ']' is worked out again on
  // each call.
  if (run_end > at) {
    trail_from_ = at;
    trail_to_ = run_end - 1;
    trail_ends_ = ends;
  }
  return ends;
}

// `open` is the "(" after a link's text. The function reads an optional destination, either in
// angle brackets on one line or bare with balanced parentheses, then an optional title, and
// returns the offset after ")". For `(b.md "t")` the scan stops at the blank after "b.md", reads
// the quoted title, then the ')'. "()" matches as an empty tail.
std::size_t match_link_tail(std::string_view text, std::size_t open) {
  // Whitespace here may hold at most one line ending.
  auto skip_space = [&](std::size_t i) {
    bool line_ended = false;
    while (i < text.size()) {
      if (is_space_or_tab(text[i])) {
        ++i;
      } else if (is_line_ending(text[i]) && !line_ended) {
        line_ended = true;
        ++i;
      } else {
        break;
      }
    }
    return i;
  };
  std::size_t i = skip_space(open + 1);
  if (i >= text.size()) return kNoMatch;
  if (text[i] == ')') return i + 1;
  if (text[i] == '<') {
    for (++i; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
        ++i;
      } else if (c == '>') {
        break;
      } else if (c == '<' || is_line_ending(c)) {
        return kNoMatch;
      }
    }
    if (i >= text.size()) return kNoMatch;
    ++i;
  } else {
    const std::size_t start = i;
    std::size_t depth = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
        ++i;
      } else if (c == '(') {
        // CommonMark readers stop nesting somewhere; micromark stops at 32.
        if (++depth > 32) return kNoMatch;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
      } else if (static_cast<unsigned char>(c - 1) < ' ' || c == 0x7f) {
        // A space or a control character other than U+0000, which the
        // reader takes for U+FFFD.
        break;
      }
    }
    // A bare destination starting with a control character is empty here, and unclosed parentheses
    // leave no match.
    if (i == start || depth != 0) return kNoMatch;
  }
  const std::size_t before_title = i;
  i = skip_space(i);
  if (i >= text.size()) return kNoMatch;
  // A title needs whitespace between it and the destination, so `(a"t")` is a bare destination
  // running into the quote.
  if (i > before_title && (text[i] == '"' || text[i] == '\'' || text[i] == '(')) {
    const char close = text[i] == '(' ? ')' : text[i];
    for (++i; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
        ++i;
      } else if (c == close) {
        break;
      } else if (close == ')' && c == '(') {
        return kNoMatch;
      }
    }
    if (i >= text.size()) return kNoMatch;
    i = skip_space(i + 1);
  }
  return i < text.size() && text[i] == ')' ? i + 1 : kNoMatch;
}

namespace {

// Whether a line of a CDATA block holds its end, as the page's reader finds
// it: a ">" after a run of "]" of even length. After an odd run, as in
// "]]]>", the reader has gone back to looking for the first "]".
bool ends_character_data(std::string_view text) {
  std::size_t run = 0;
  for (const char c : text) {
    // For "]]]]>" the run is 4 and the line ends the block; for "]]]>" it is 3 and does not.
    if (c == '>' && run >= 2 && run % 2 == 0) return true;
    run = c == ']' ? run + 1 : 0;
  }
  return false;
}

}  // namespace

// Returns the HTML block kind from 1 to 7, or 0 for none. Only spaces count toward the three
// columns of indent, so a leading tab gives 0. Kinds 1 and 6 come from the name tables, 2 to 5
// from comment, instruction, CDATA and declaration openers, and 7 from any whole opening or
// closing tag with only blanks after it.
int html_block_start(std::string_view content, bool interrupts_paragraph) {
  std::size_t indent = 0;
  while (indent < content.size() && indent < 3 && content[indent] == ' ') ++indent;
  const std::string_view line = content.substr(indent);
  if (!line.starts_with('<')) return 0;
  const bool closing = line.starts_with("</");
  const std::size_t name_start = closing ? 2 : 1;
  const std::size_t name_end = tag_name_end(line, name_start);
  if (name_end != kNoMatch) {
    const std::string_view name = line.substr(name_start, name_end - name_start);
    // The end of the line stands in as '\n', so "<div" with nothing after it opens a kind 6 block.
    const char after = name_end < line.size() ? line[name_end] : '\n';
    if (!closing && is_one_of(name, kRawNames) && (is_space_or_tab(after) || after == '>' || after == '\n')) return 1;
    if (is_one_of(name, kBlockNames) &&
        (is_space_or_tab(after) || after == '>' || after == '\n' || line.substr(name_end).starts_with("/>"))) {
      return 6;
    }
  }
  if (line.starts_with("<!--")) return 2;
  if (line.starts_with("<?")) return 3;
  if (line.starts_with("<![CDATA[")) return 5;
  if (line.size() > 2 && line[1] == '!' && is_ascii_letter(line[2])) return 4;
  // Kind 7 never interrupts a paragraph, and "<" followed by no tag name, as in "<3", opens no
  // block.
  if (interrupts_paragraph || name_end == kNoMatch) return 0;
  // An opening raw-text tag that failed the kind 1 test above, as in "<pre/>", is no kind 7 block
  // either.
  if (!closing && is_one_of(line.substr(1, name_end - 1), kRawNames)) return 0;
  AngleMatcher matcher(line);
  const std::size_t end = matcher.match_element(0);
  // The whole tag must sit on the first line of `content`.
  if (end == kNoMatch || line.substr(0, end).find_first_of("\r\n") != std::string_view::npos) return 0;
  return is_blank(line.substr(end)) ? 7 : 0;
}

// `from` lets the caller skip the part of a line already read, such as the opener. Kinds 6 and 7
// end at a blank line, which this function does not test, so they always give false here.
bool html_block_ends(int kind, std::string_view content, std::size_t from) {
  const std::string_view rest = from < content.size() ? content.substr(from) : std::string_view();
  switch (kind) {
    case 1:
      // Any of the four closing raw-text tags ends a kind 1 block, in any letter case, whichever
      // element opened it.
      return contains_ignoring_case(rest, "</pre>") || contains_ignoring_case(rest, "</script>") ||
             contains_ignoring_case(rest, "</style>") || contains_ignoring_case(rest, "</textarea>");
    case 2:
      return rest.find("-->") != std::string_view::npos;
    case 3:
      return rest.find("?>") != std::string_view::npos;
    case 4:
      return rest.find('>') != std::string_view::npos;
    case 5:
      return ends_character_data(rest);
    default:
      return false;
  }
}

namespace {

// The runs of two or more unescaped dollars on a line of display maths.
struct MathLineRuns {
  bool inner = false;           // such a run with more text after it
  std::size_t closing_run = 0;  // the length of the one that ends the line; 0 for none
};

// A dollar right after an unescaped backslash does not count, and blanks clear the escape. A run
// of two or more with only blanks after it so far is pending. A later non-blank, or another dollar
// run after those blanks, marks it inner. For "x $$ " the closing run is 2; for "$$ y" and "$$ $$"
// it is inner.
MathLineRuns scan_math_line(std::string_view text) {
  MathLineRuns runs;
  std::size_t run = 0;
  std::size_t pending = 0;  // a run followed so far by blanks only
  bool escaped = false;
  for (const char c : text) {
    if (c == '$' && !escaped) {
      if (run == 0 && pending != 0) {
        runs.inner = true;
        pending = 0;
      }
      ++run;
      continue;
    }
    const bool blank = is_space_or_tab(c);
    if (run >= 2) {
      if (blank) {
        pending = run;
      } else {
        runs.inner = true;
      }
    }
    run = 0;
    if (blank) {
      escaped = false;
      continue;
    }
    if (pending != 0) {
      runs.inner = true;
      pending = 0;
    }
    escaped = c == '\\' && !escaped;
  }
  runs.closing_run = run >= 2 ? run : pending;
  return runs;
}

// The display maths fence opened by `run` dollars with `rest` after them on the line.
Fence opening_math_fence(std::size_t run, std::string_view rest) {
  const MathLineRuns runs = scan_math_line(rest);
  if (runs.inner) return {};
  if (runs.closing_run == 0) return Fence{'$', run};
  // A run too short to close stands inside the line, as "$$" does in "$$$x$$".
  if (runs.closing_run < run) return {};
  return Fence{'$', run, true};
}

}  // namespace

// At most three columns of indent, then three or more backticks or tildes, or two or more dollars;
// a default Fence means no fence.
Fence opening_fence(std::string_view content) {
  const std::optional<std::string_view> indented = skip_block_indent(content);
  if (!indented) return {};
  const std::string_view line = *indented;
  if (line.empty() || (line[0] != '`' && line[0] != '~' && line[0] != '$')) return {};
  const char marker = line[0];
  std::size_t run = 0;
  while (run < line.size() && line[run] == marker) ++run;
  if (run < (marker == '$' ? 2u : 3u)) return {};
  if (marker == '$') return opening_math_fence(run, line.substr(run));
  // A backtick fence's info string holds no backtick.
  if (marker == '`' && line.substr(run).find(marker) != std::string_view::npos) return {};
  return Fence{marker, run};
}

// A dollar fence closes on any line whose closing run is at least as long as the opener, with no
// indent test. Backtick and tilde fences need at most three columns of indent, a run of the same
// marker at least as long, and only blanks after it.
bool closes_fence(const Fence& fence, std::string_view content) {
  if (fence.marker == '$') return scan_math_line(content).closing_run >= fence.length;
  const std::optional<std::string_view> indented = skip_block_indent(content);
  if (!indented) return false;
  const std::string_view line = *indented;
  std::size_t run = 0;
  while (run < line.size() && line[run] == fence.marker) ++run;
  return run >= fence.length && is_blank(line.substr(run));
}

// One to six '#' then a blank or the line's end: "#5" and "####### x" are no headings, while "#"
// alone is one.
bool is_atx_heading(std::string_view content) {
  const std::optional<std::string_view> indented = skip_block_indent(content);
  if (!indented) return false;
  const std::string_view line = *indented;
  std::size_t run = 0;
  while (run < line.size() && line[run] == '#') ++run;
  return run >= 1 && run <= 6 && (run == line.size() || is_space_or_tab(line[run]));
}

// Three or more of one marker, with only spaces and tabs between them, as in "- - -"; any other
// character refuses the line.
bool is_thematic_break(std::string_view content) {
  const std::optional<std::string_view> indented = skip_block_indent(content);
  if (!indented) return false;
  const std::string_view line = *indented;
  if (line.empty() || (line[0] != '*' && line[0] != '-' && line[0] != '_')) return false;
  std::size_t count = 0;
  for (const char c : line) {
    if (c == line[0]) {
      ++count;
    } else if (!is_space_or_tab(c)) {
      return false;
    }
  }
  return count >= 3;
}

// Works from the line's right end, past trailing blanks, over a run of one marker and blanks.
// last_start_ marks the third marker from the right, and run_start_ marks where the run begins.
// For "- * * *" the run is " * * *", so run_start_ is 1 and last_start_ is 2.
ThematicBreakTails::ThematicBreakTails(std::string_view line) : line_(line) {
  std::size_t i = line.size();
  while (i > 0 && is_space_or_tab(line[i - 1])) --i;
  if (i == 0 || (line[i - 1] != '*' && line[i - 1] != '-' && line[i - 1] != '_')) return;
  const char marker = line[i - 1];
  std::size_t count = 0;
  for (; i > 0 && (line[i - 1] == marker || is_space_or_tab(line[i - 1])); --i) {
    if (line[i - 1] == marker && ++count == 3) last_start_ = i - 1;
  }
  if (count < 3) return;
  marker_ = marker;
  run_start_ = i;
}

// `tail` must be a suffix of the line, since its start is taken from the size difference. It holds
// a break when, after its indent, it starts at a marker between run_start_ and last_start_. In "-
// * * *", "* * *" starts at 2 and holds one, while "* *" starts at 4 and does not.
bool ThematicBreakTails::holds(std::string_view tail) const {
  if (marker_ == 0 || tail.size() > line_.size()) return false;
  // Fewer than four columns of indentation: a few bytes at most.
  const std::optional<std::string_view> indented = skip_block_indent(tail);
  if (!indented || indented->empty()) return false;
  const std::size_t start = line_.size() - indented->size();
  return line_[start] == marker_ && start >= run_start_ && start <= last_start_;
}

// A single '-' or '=' is enough, but mixing them, as in "=-", or any text after the run refuses
// the line.
bool is_setext_underline(std::string_view content) {
  const std::optional<std::string_view> indented = skip_block_indent(content);
  if (!indented || indented->empty() || (indented->front() != '=' && indented->front() != '-')) return false;
  const std::size_t run = indented->find_first_not_of(indented->front());
  return run == std::string_view::npos || is_blank(indented->substr(run));
}

// Skips container markers one after another: blanks, '>' quote markers, "[^label]:" footnote
// openers, and bullets or one to nine digits with '.' or ')' that are followed by a blank or the
// line's end. For "> - [^a]: text" it returns 10, where "text" begins. Indentation is not limited
// here.
std::size_t block_prefix_end(std::string_view line) {
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && is_space_or_tab(line[i])) ++i;
    if (i >= line.size()) return i;
    if (line[i] == '>') {
      ++i;
      continue;
    }
    if (line[i] == '[') {
      if (i + 1 >= line.size() || line[i + 1] != '^') return i;
      const std::size_t label_end = footnote_label_end(line, i + 1);
      if (label_end == kNoMatch || label_end >= line.size() || line[label_end] != ':') return i;
      i = label_end + 1;
      continue;
    }
    std::size_t marker_end = i;
    if (line[i] == '-' || line[i] == '+' || line[i] == '*') {
      marker_end = i + 1;
    } else {
      std::size_t digits = i;
      while (digits < line.size() && digits - i < 9 && is_ascii_digit(line[digits])) ++digits;
      if (digits > i && digits < line.size() && (line[digits] == '.' || line[digits] == ')')) marker_end = digits + 1;
    }
    if (marker_end == i || (marker_end < line.size() && !is_space_or_tab(line[marker_end]))) return i;
    i = marker_end;
  }
}

namespace {

// The pieces of a link reference definition, read as the page's reader
// reads them; each answers where its piece ends, or kNoMatch.
class DefinitionReader {
 public:
  explicit DefinitionReader(std::string_view text) : text_(text) {}

  // The end of the definition that starts with the "[" at `at`: the line
  // ending (or the end of the text) after it.
  std::size_t match(std::size_t at) const {
    const std::size_t label_end = match_label(at);
    if (label_end == kNoMatch || label_end >= text_.size() || text_[label_end] != ':') return kNoMatch;
    const std::size_t destination_end = match_destination(skip_whitespace(label_end + 1));
    if (destination_end == kNoMatch) return kNoMatch;
    if (const std::size_t end = match_title(destination_end); end != kNoMatch) return end;
    return line_end_after_blanks(destination_end);
  }

 private:
  static constexpr std::size_t kMaxLabelSize = 999;

  // The end of the text counts as a line end.
  bool at_line_end(std::size_t i) const { return i >= text_.size() || is_line_ending(text_[i]); }

  // Spaces, tabs and line endings.
  std::size_t skip_whitespace(std::size_t i) const {
    while (i < text_.size() && is_tag_whitespace(text_[i])) ++i;
    return i;
  }

  // The reader takes U+0000 for U+FFFD, which is no control character.
  static bool is_destination_control(char c) { return c != '\0' && is_ascii_control(c); }

  // The offset of the line ending, or the text's end, when only blanks follow `i`; otherwise
  // kNoMatch.
  std::size_t line_end_after_blanks(std::size_t i) const {
    while (i < text_.size() && is_space_or_tab(text_[i])) ++i;
    return at_line_end(i) ? i : kNoMatch;
  }

  // "[", at most 999 characters (counted as UTF-16 code units, as the
  // reader counts them) with no unescaped bracket and one that is not
  // blank, "]". A label may start with "^" where it is no footnote's, as
  // in "[^a b]", which holds a blank.
  std::size_t match_label(std::size_t at) const {
    std::size_t size = 0;
    bool seen = false;
    for (std::size_t i = at + 1; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '[') return kNoMatch;
      if (c == ']') return seen && size <= kMaxLabelSize ? i + 1 : kNoMatch;
      if (is_line_ending(c)) continue;
      if (size > kMaxLabelSize) return kNoMatch;
      const auto byte = static_cast<unsigned char>(c);
      if ((byte & 0xc0) != 0x80) size += byte >= 0xf0 ? 2 : 1;
      seen = seen || !is_space_or_tab(c);
      if (c == '\\' && i + 1 < text_.size() && (text_[i + 1] == '[' || text_[i + 1] == ']' || text_[i + 1] == '\\')) {
        ++i;
        ++size;
      }
    }
    return kNoMatch;
  }

  // "<…>" on one line, or a run of no blank or control character whose
  // parentheses balance.
  std::size_t match_destination(std::size_t i) const {
    if (i >= text_.size()) return kNoMatch;
    if (text_[i] == '<') {
      for (++i; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '>') return i + 1;
        if (c == '<' || is_line_ending(c)) return kNoMatch;
        if (c == '\\' && i + 1 < text_.size() && (text_[i + 1] == '<' || text_[i + 1] == '>' || text_[i + 1] == '\\')) ++i;
      }
      return kNoMatch;
    }
    if (text_[i] == ' ' || text_[i] == ')' || is_destination_control(text_[i])) return kNoMatch;
    std::size_t depth = 0;
    for (; i < text_.size(); ++i) {
      const char c = text_[i];
      if (depth == 0 && (c == ')' || is_space_or_tab(c) || is_line_ending(c))) return i;
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (c == ' ' || is_destination_control(c)) {
        return kNoMatch;
      } else if (c == '\\' && i + 1 < text_.size() &&
                 (text_[i + 1] == '(' || text_[i + 1] == ')' || text_[i + 1] == '\\')) {
        ++i;
      }
    }
    return depth == 0 ? i : kNoMatch;
  }

  // Blanks (a line ending among them), then a title in quotes,
  // apostrophes or parentheses, perhaps over several lines, then nothing
  // but blanks on its last line.
  std::size_t match_title(std::size_t destination_end) const {
    if (destination_end >= text_.size() || !is_tag_whitespace(text_[destination_end])) return kNoMatch;
    std::size_t i = skip_whitespace(destination_end);
    if (i >= text_.size() || (text_[i] != '"' && text_[i] != '\'' && text_[i] != '(')) return kNoMatch;
    const char close = text_[i] == '(' ? ')' : text_[i];
    for (++i; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == close) return line_end_after_blanks(i + 1);
      if (c == '\\' && i + 1 < text_.size() && (text_[i + 1] == close || text_[i + 1] == '\\')) ++i;
    }
    return kNoMatch;
  }

  std::string_view text_;
};

}  // namespace

// Reads definitions one after another, each starting after blanks with '['. It returns where the
// rest of the paragraph starts: 0 when the first line is no definition, the paragraph's size when
// definitions fill it, or else one byte past the last definition's line ending.
std::size_t link_definitions_end(std::string_view paragraph) {
  const DefinitionReader reader(paragraph);
  std::size_t start = 0;
  for (;;) {
    std::size_t at = start;
    while (at < paragraph.size() && is_space_or_tab(paragraph[at])) ++at;
    if (at >= paragraph.size() || paragraph[at] != '[') return start;
    const std::size_t end = reader.match(at);
    if (end == kNoMatch) return start;
    if (end >= paragraph.size()) return paragraph.size();
    start = end + 1;
  }
}

// `caret` is the '^'. The label must be non-empty and must hold no blank, line ending or '['. It
// is limited to 999 UTF-16 units, counted as in match_label. For "[^note]" read from a caret at 1
// the answer is 7, just past the ']'.
std::size_t footnote_label_end(std::string_view text, std::size_t caret) {
  static constexpr std::size_t kMaxLabelSize = 999;
  std::size_t size = 0;
  for (std::size_t i = caret + 1; i < text.size(); ++i) {
    if (size > kMaxLabelSize) return kNoMatch;
    const char c = text[i];
    if (c == ']') return i > caret + 1 ? i + 1 : kNoMatch;
    if (c == '[' || is_tag_whitespace(c)) return kNoMatch;
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xc0) != 0x80) size += byte >= 0xf0 ? 2 : 1;
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '[' || text[i + 1] == ']' || text[i + 1] == '\\')) {
      ++i;
      ++size;
    }
  }
  return kNoMatch;
}

// Up to three spaces, then "[^label]:". `label` gets the text between "[^" and "]" and is left
// untouched on kNoMatch. The answer is where the definition's text starts after blanks: for "
// [^n]: hi" the label is "n" and the answer is 8.
std::size_t footnote_definition_content(std::string_view content, std::string_view& label) {
  std::size_t i = 0;
  while (i < content.size() && i < 3 && content[i] == ' ') ++i;
  if (i + 1 >= content.size() || content[i] != '[' || content[i + 1] != '^') return kNoMatch;
  const std::size_t label_end = footnote_label_end(content, i + 1);
  if (label_end == kNoMatch || label_end >= content.size() || content[label_end] != ':') return kNoMatch;
  label = content.substr(i + 2, label_end - 1 - (i + 2));
  std::size_t text = label_end + 1;
  while (text < content.size() && is_space_or_tab(content[text])) ++text;
  return text;
}

// Two labels share a key when lowercase_text and then uppercase_text bring them to the same text.
std::string footnote_key(std::string_view label) { return uppercase_text(lowercase_text(label)); }

// Returns where the item's text starts, or kNoMatch; a thematic break such as "- - -" is never an
// item. When the item interrupts a paragraph, only an ordered marker of exactly "1" counts, and
// the item cannot be empty. For "-   x" the text starts at 4; for "-      code", with six spaces,
// it starts at 2 and keeps the rest as indented code.
std::size_t list_item_content_offset(std::string_view content, bool interrupts_paragraph, bool thematic_break) {
  if (thematic_break) return kNoMatch;
  std::size_t i = 0;
  while (i < content.size() && i < 3 && content[i] == ' ') ++i;
  if (i >= content.size()) return kNoMatch;
  if (content[i] == '-' || content[i] == '+' || content[i] == '*') {
    ++i;
  } else {
    const std::size_t digits = i;
    while (i < content.size() && i - digits < 10 && is_ascii_digit(content[i])) ++i;
    if (i == digits || i - digits > 9 || i >= content.size() || (content[i] != '.' && content[i] != ')')) return kNoMatch;
    if (interrupts_paragraph && content.substr(digits, i - digits) != "1") return kNoMatch;
    ++i;
  }
  if (i < content.size() && !is_space_or_tab(content[i])) return kNoMatch;
  // An empty item's text starts one past the marker, but no further than the line's end.
  if (is_blank(content.substr(i))) return interrupts_paragraph ? kNoMatch : std::min(i + 1, content.size());
  std::size_t spaces = 0;
  while (i + spaces < content.size() && content[i + spaces] == ' ') ++spaces;
  // Five or more spaces make the rest indented code: the item's text starts after one.
  return i + (spaces == 0 || spaces >= 5 ? 1 : spaces);
}

// Up to three spaces, '>', then one optional space or tab that belongs to the marker; the answer
// is where the quoted content begins.
std::size_t quote_marker_end(std::string_view content) {
  std::size_t i = 0;
  while (i < content.size() && i < 3 && content[i] == ' ') ++i;
  if (i >= content.size() || content[i] != '>') return kNoMatch;
  ++i;
  if (i < content.size() && (content[i] == ' ' || content[i] == '\t')) ++i;
  return i;
}

// Trims blanks, then one leading bar and one trailing bar unless a backslash escapes it, so " | a
// | b | " becomes " a | b ".
std::string_view trim_table_row(std::string_view row) {
  row = skip_leading_whitespace(row);
  while (!row.empty() && is_space_or_tab(row.back())) row.remove_suffix(1);
  if (row.starts_with('|')) row.remove_prefix(1);
  if (row.ends_with('|') && !(row.size() >= 2 && row[row.size() - 2] == '\\')) row.remove_suffix(1);
  return row;
}

std::size_t count_table_cells(std::string_view row) {
  std::size_t cells = 0;
  for_each_table_cell(row, [&](std::string_view) { ++cells; });
  return cells;
}

// After trimming blanks, only a row of a lone "|" is refused; any other row passes.
bool is_table_header_row(std::string_view row) {
  row = skip_leading_whitespace(row);
  while (!row.empty() && is_space_or_tab(row.back())) row.remove_suffix(1);
  return row != "|";
}

// Each cell, once trimmed of blanks and one colon on each side, must be a non-empty run of dashes:
// "|:--|--:|" passes, while a cell of ":" alone, left empty by the trim, fails. "---" with no bar
// or colon fails at the first test.
bool is_table_delimiter_row(std::string_view row) {
  // Only bars, colons, dashes and blanks; without a bar, an alignment colon
  // tells the row from a setext underline. Most lines fail at their first
  // character.
  bool bar_or_colon = false;
  for (const char c : skip_leading_whitespace(row)) {
    if (c == '|' || c == ':') {
      bar_or_colon = true;
    } else if (c != '-' && !is_space_or_tab(c)) {
      return false;
    }
  }
  if (!bar_or_colon) return false;
  bool valid = true;
  for_each_table_cell(row, [&](std::string_view cell) {
    cell = skip_leading_whitespace(cell);
    while (!cell.empty() && is_space_or_tab(cell.back())) cell.remove_suffix(1);
    if (cell.starts_with(':')) cell.remove_prefix(1);
    if (cell.ends_with(':')) cell.remove_suffix(1);
    if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) valid = false;
  });
  return valid;
}

}  // namespace orvane::knowledge
