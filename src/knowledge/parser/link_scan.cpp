#include "knowledge/parser/link_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "knowledge/parser/markdown_syntax.h"
#include "knowledge/unicode_text.h"

namespace orvane::knowledge {
namespace {

constexpr std::size_t kContextScalars = 240;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::string_view strip_all(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

bool ends_with_md_any_case(std::string_view path) {
  if (path.size() < 3) return false;
  const std::string_view tail = path.substr(path.size() - 3);
  return tail[0] == '.' && ascii_lower(tail[1]) == 'm' && ascii_lower(tail[2]) == 'd';
}

std::optional<ParsedReference> read_markdown_link(std::string_view text, std::string_view destination) {
  const std::string_view d = strip_all(strip_all(trim(destination), '<'), '>');
  if (d.find("://") != std::string_view::npos || d.starts_with("mailto:") || d.starts_with('#')) return std::nullopt;
  ParsedReference reference;
  reference.kind = ReferenceKind::kMarkdownLink;
  std::string_view path = d;
  if (const std::size_t hash = d.find('#'); hash != std::string_view::npos) {
    reference.heading = non_empty_trimmed(d.substr(hash + 1));
    path = d.substr(0, hash);
  }
  if (!ends_with_md_any_case(path)) return std::nullopt;
  reference.target = std::string(trim(path));
  reference.display_text = non_empty_trimmed(text);
  return reference;
}

// The maximal runs of one byte ("`" or "$"), for finding where a code or
// maths span closes: at the next run of exactly the opening run's length.
class RunIndex {
 public:
  RunIndex(std::string_view text, char marker) {
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] != marker) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && text[end] == marker) ++end;
      starts_by_length_[end - i].push_back(i);
      i = end;
    }
  }

  // The end of the first run of `length` bytes that starts at or after
  // `from`, or kNoMatch. Asked with `from` never going back per length.
  std::size_t closing_after(std::size_t from, std::size_t length) {
    const auto found = starts_by_length_.find(length);
    if (found == starts_by_length_.end()) return kNoMatch;
    std::size_t& cursor = cursors_[length];
    const std::vector<std::size_t>& starts = found->second;
    while (cursor < starts.size() && starts[cursor] < from) ++cursor;
    return cursor < starts.size() ? starts[cursor] + length : kNoMatch;
  }

 private:
  std::unordered_map<std::size_t, std::vector<std::size_t>> starts_by_length_;
  std::unordered_map<std::size_t, std::size_t> cursors_;
};

// "[[", one or more bytes that are neither "]" nor a line ending, "]]".
// The end of the inner run only moves forward as the scan does, so one
// cursor serves every "[[" of the text.
class WikiLinkMatcher {
 public:
  explicit WikiLinkMatcher(std::string_view text) : text_(text) {}

  // The end of the wiki link whose "[[" starts at `at`, or kNoMatch.
  std::size_t match(std::size_t at) {
    if (at + 1 >= text_.size() || text_[at] != '[' || text_[at + 1] != '[') return kNoMatch;
    const std::size_t inner = at + 2;
    if (stop_ < inner) stop_ = inner;
    while (stop_ < text_.size() && text_[stop_] != ']' && text_[stop_] != '\n' && text_[stop_] != '\r') ++stop_;
    if (stop_ == inner || stop_ + 1 >= text_.size() || text_[stop_] != ']' || text_[stop_ + 1] != ']') return kNoMatch;
    return stop_ + 2;
  }

 private:
  std::string_view text_;
  std::size_t stop_ = 0;
};

struct Found {
  std::size_t position = 0;
  ParsedReference reference;
};

struct FootnoteCall {
  std::size_t position = 0;
  std::string_view label;
};

// An unmatched "[" or "![" that a later "]" may close into a link or image.
struct Opener {
  std::size_t position = 0;
  bool image = false;
  std::size_t first_found = 0;  // references found after it start here
};

// The pending openers, most recent on top. A text may hold one per byte (a
// line of "["), so a full record each would cost many times the text: each
// is kept instead as its distance from the one below it, an image bit and
// how many references were found in between. Positions only grow and
// first_found never falls from bottom to top, so these are small, and most
// openers take one byte.
class OpenerStack {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  void push(const Opener& opener) {
    const std::size_t found_between = opener.first_found - top_first_found_;
    if (found_between != 0) push_number(found_between);
    const std::size_t distance = opener.position - top_position_;
    push_number(distance << 2 | (opener.image ? kImageBit : 0) | (found_between != 0 ? kFoundBit : 0));
    top_position_ = opener.position;
    top_first_found_ = opener.first_found;
    ++count_;
  }

  // The top opener, removed; the stack must not be empty.
  Opener pop() {
    const std::size_t header = pop_number();
    const std::size_t found_between = (header & kFoundBit) != 0 ? pop_number() : 0;
    const Opener top{top_position_, (header & kImageBit) != 0, top_first_found_};
    top_position_ -= header >> 2;
    top_first_found_ -= found_between;
    --count_;
    return top;
  }

 private:
  static constexpr std::size_t kFoundBit = 1;
  static constexpr std::size_t kImageBit = 2;
  static constexpr std::uint8_t kMore = 0x80;

  // Seven bits a byte, most significant first; every byte but the first is
  // marked, so the number can be read back from its last byte.
  void push_number(std::size_t number) {
    std::array<std::uint8_t, 10> groups{};
    std::size_t count = 0;
    do {
      groups[count++] = static_cast<std::uint8_t>(number & 0x7f);
      number >>= 7;
    } while (number != 0);
    bytes_.push_back(groups[count - 1]);
    for (std::size_t k = count - 1; k-- > 0;) bytes_.push_back(groups[k] | kMore);
  }

  std::size_t pop_number() {
    std::size_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t byte = bytes_.back();
      bytes_.pop_back();
      number |= static_cast<std::size_t>(byte & 0x7f) << shift;
      if ((byte & kMore) == 0) return number;
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
  std::size_t top_position_ = 0;  // 0 when empty: the bottom opener's distance is its position
  std::size_t top_first_found_ = 0;
};

// The bytes at which step() may find a construct.
constexpr std::array<bool, 256> kStarts = [] {
  std::array<bool, 256> starts{};
  for (const char c : std::string_view("\\`$<![]hHwW")) starts[static_cast<unsigned char>(c)] = true;
  return starts;
}();

class InlineScanner {
 public:
  InlineScanner(std::string_view text, FootnoteLabels& footnotes)
      : text_(text),
        footnotes_(footnotes),
        ticks_(text, '`'),
        dollars_(text, '$'),
        angles_(text),
        literal_autolinks_(text),
        wiki_(text),
        close_paren_(text, ")"),
        line_feed_(text, "\n") {}

  std::vector<Found> scan(std::size_t from) {
    std::size_t i = from;
    while (i < text_.size()) {
      // Most bytes start nothing: pass over them without the full step.
      if (!kStarts[static_cast<unsigned char>(text_[i])]) {
        ++i;
        continue;
      }
      i = step(i);
    }
    return std::move(found_);
  }

  // The labels of the footnote calls the scan found where the page shows
  // them, as written; views into the text.
  const std::vector<FootnoteCall>& footnote_calls() const { return calls_; }

 private:
  // Reads the construct at `i` and answers where the scan goes on, in the
  // order a CommonMark reader tries them: escapes, code and maths spans,
  // autolinks and raw HTML, bare web addresses, wiki links, then link
  // brackets.
  std::size_t step(std::size_t i) {
    const char c = text_[i];
    switch (c) {
      case '\\':
        return i + 1 < text_.size() && is_ascii_punctuation(text_[i + 1]) ? i + 2 : i + 1;
      case '`':
      case '$':
        return skip_span(i, c == '`' ? ticks_ : dollars_);
      case '<': {
        const std::size_t end = angles_.match(i);
        return end == kNoMatch ? i + 1 : end;
      }
      case '!':
        if (i + 1 < text_.size() && text_[i + 1] == '[') return open_bracket(i, true);
        return i + 1;
      case 'h':
      case 'H':
      case 'w':
      case 'W': {
        // Not inside a pending link text, where GFM reads no bare address.
        const std::size_t end = openers_.empty() ? literal_autolinks_.match(i) : kNoMatch;
        return end == kNoMatch ? i + 1 : end;
      }
      case '[':
        return open_bracket(i, false);
      case ']':
        return close_bracket(i);
      default:
        return i + 1;
    }
  }

  std::size_t skip_span(std::size_t i, RunIndex& runs) {
    std::size_t run = 0;
    while (i + run < text_.size() && text_[i + run] == text_[i]) ++run;
    const std::size_t end = runs.closing_after(i + run, run);
    return end == kNoMatch ? i + run : end;
  }

  std::size_t open_bracket(std::size_t i, bool image) {
    const std::size_t bracket = image ? i + 1 : i;
    if (const std::size_t end = wiki_.match(bracket); end != kNoMatch) {
      if (auto reference = read_wiki_link(text_.substr(bracket + 2, end - 2 - (bracket + 2)))) {
        found_.push_back(Found{i, std::move(*reference)});
      }
      return end;
    }
    // "[^label]" calls a footnote when the label has a definition, which
    // may stand further on; whether it has is settled once the whole text
    // is read. A call holds no bracket, so it is mostly read on as link
    // brackets too, which come to the same. After "!", the image's
    // brackets come first, and the call stands only if no image closes.
    if (bracket + 1 < text_.size() && text_[bracket + 1] == '^') {
      if (const std::size_t end = footnote_label_end(text_, bracket + 1); end != kNoMatch) {
        const std::string_view label = text_.substr(bracket + 2, end - 1 - (bracket + 2));
        calls_.push_back(FootnoteCall{i, label});
        if (!image && reads_as_call(label, end)) return end;
      }
    }
    openers_.push(Opener{i, image, found_.size()});
    return bracket + 1;
  }

  // Whether a call whose label ends at `end` is read whole where its
  // brackets, read as a link's, would give something else.
  bool reads_as_call(std::string_view label, std::size_t end) {
    const bool before_paren = end < text_.size() && text_[end] == '(';
    if (!before_paren && label.find_first_of("`$<") == std::string_view::npos) return false;
    std::string key = footnote_key(label);
    if (footnotes_.defined.contains(key)) return true;
    if (!footnotes_.complete) footnotes_.assumed_undefined.insert(std::move(key));
    return false;
  }

  std::size_t close_bracket(std::size_t i) {
    if (openers_.empty()) return i + 1;
    const Opener opener = openers_.pop();
    // A link cannot hold a link: once one closes, the link brackets before
    // it stay text. An image's may still close around it.
    const bool inactive = !opener.image && openers_.size() < active_floor_;
    active_floor_ = std::min(active_floor_, openers_.size());
    if (inactive) return i + 1;
    const bool followed_by_paren = i + 1 < text_.size() && text_[i + 1] == '(';
    if (!followed_by_paren) return i + 1;
    if (!opener.image) record_markdown_link(opener, i);
    const std::size_t end = match_link_tail(text_, i + 1);
    if (end == kNoMatch) return i + 1;
    // The page shows no chip inside a link's text or an image's description,
    // and nothing of an image's description at all.
    drop_wiki_links_from(opener.first_found);
    if (opener.image) {
      // The image's own "![^label]" is no call either.
      while (!calls_.empty() && calls_.back().position >= opener.position) calls_.pop_back();
    } else {
      active_floor_ = openers_.size();
    }
    return end;
  }

  // A ".md" link as the index has always read it: the text up to this "]",
  // the destination up to the first ")" on the line.
  void record_markdown_link(const Opener& opener, std::size_t close) {
    const std::size_t destination = close + 2;
    const std::size_t paren = close_paren_.find(destination);
    const std::size_t line_end = line_feed_.find(destination);
    if (paren == kNoMatch || (line_end != kNoMatch && line_end < paren)) return;
    auto reference = read_markdown_link(text_.substr(opener.position + 1, close - (opener.position + 1)),
                                        text_.substr(destination, paren - destination));
    if (!reference) return;
    found_.insert(found_.begin() + static_cast<std::ptrdiff_t>(opener.first_found),
                  Found{opener.position, std::move(*reference)});
  }

  void drop_wiki_links_from(std::size_t first) {
    std::size_t kept = first;
    for (std::size_t k = first; k < found_.size(); ++k) {
      if (found_[k].reference.kind == ReferenceKind::kWikiLink) continue;
      if (kept != k) found_[kept] = std::move(found_[k]);
      ++kept;
    }
    found_.resize(kept);
  }

  std::string_view text_;
  FootnoteLabels& footnotes_;
  RunIndex ticks_;
  RunIndex dollars_;
  AngleMatcher angles_;
  LiteralAutolinkMatcher literal_autolinks_;
  WikiLinkMatcher wiki_;
  ForwardSearch close_paren_;
  ForwardSearch line_feed_;
  std::vector<Found> found_;
  std::vector<FootnoteCall> calls_;
  OpenerStack openers_;
  std::size_t active_floor_ = 0;
};

}  // namespace

void InlineText::add_line(std::string_view content, std::uint64_t line_number, std::string_view source_line) {
  if (empty()) {
    text_ = content.data() != nullptr ? content : std::string_view("", 0);
    first_source_ = source_line.data();
    last_source_end_ = first_source_;
  } else {
    if (joined_.empty()) joined_.assign(text_);
    joined_ += '\n';
    joined_.append(content);
    text_ = joined_;
  }
  push_number(line_number - last_number_);
  push_number(static_cast<std::uint64_t>(source_line.data() - last_source_end_));
  push_number(source_line.size());
  last_number_ = line_number;
  last_source_end_ = source_line.data() + source_line.size();
}

void InlineText::clear() {
  text_ = {};
  joined_.clear();
  lines_.clear();
  last_number_ = 0;
  last_source_end_ = nullptr;
  first_source_ = nullptr;
}

void InlineText::rewind() {
  next_record_ = 0;
  current_ = Line{};
  current_.source = std::string_view(first_source_, 0);
  read_next_line();
}

const InlineText::Line& InlineText::line_at(std::size_t position) {
  while (current_end_ < position && next_record_ < lines_.size()) read_next_line();
  return current_;
}

// Moves to the next line: its number, its source, and where it ends in text_.
void InlineText::read_next_line() {
  const bool first = next_record_ == 0;
  const std::size_t start = first ? 0 : current_end_ + 1;
  current_.number += read_number();
  const char* source = current_.source.data() + current_.source.size() + read_number();
  current_.source = std::string_view(source, static_cast<std::size_t>(read_number()));
  if (!first) ++current_.index;
  const std::size_t end = text_.find('\n', start);
  current_end_ = end == std::string_view::npos ? text_.size() : end;
}

// Seven bits a byte, least significant first; every byte but the last is
// marked.
void InlineText::push_number(std::uint64_t number) {
  while (number >= 0x80) {
    lines_.push_back(static_cast<std::uint8_t>(number | 0x80));
    number >>= 7;
  }
  lines_.push_back(static_cast<std::uint8_t>(number));
}

std::uint64_t InlineText::read_number() {
  std::uint64_t number = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = lines_[next_record_++];
    number |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return number;
  }
}

std::string_view line_context(std::string_view line) { return prefix_of_scalars(trim(line), kContextScalars); }

std::optional<ParsedReference> read_wiki_link(std::string_view written) {
  std::string inner;
  inner.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\\' && i + 1 < written.size() && written[i + 1] == '|') continue;
    // The page's reader reads U+0000 as U+FFFD, and names the link so.
    if (written[i] == '\0') {
      inner += kReplacementCharacter;
      continue;
    }
    inner += written[i];
  }
  ParsedReference reference;
  std::string_view target_part = inner;
  if (const std::size_t bar = target_part.find('|'); bar != std::string_view::npos) {
    reference.display_text = non_empty_trimmed(target_part.substr(bar + 1));
    target_part = target_part.substr(0, bar);
  }
  if (const std::size_t hash = target_part.find('#'); hash != std::string_view::npos) {
    reference.heading = non_empty_trimmed(target_part.substr(hash + 1));
    target_part = target_part.substr(0, hash);
  }
  reference.target = std::string(trim(target_part));
  if (!reference.heading && reference.target.empty()) return std::nullopt;
  return reference;
}

void scan_inline_links(InlineText& inline_text, std::vector<ParsedReference>& references,
                       std::vector<std::string>& footnote_calls, FootnoteLabels& footnotes, std::size_t from) {
  if (inline_text.empty()) return;
  InlineScanner scanner(inline_text.text(), footnotes);
  std::vector<Found> found = scanner.scan(from);
  for (const FootnoteCall& call : scanner.footnote_calls()) footnote_calls.push_back(footnote_key(call.label));
  inline_text.rewind();
  std::size_t context_line = kNoMatch;
  std::string context;
  for (Found& item : found) {
    const InlineText::Line& line = inline_text.line_at(item.position);
    if (line.index != context_line) {
      context = std::string(line_context(line.source));
      context_line = line.index;
    }
    item.reference.context = context;
    item.reference.line = line.number;
    references.push_back(std::move(item.reference));
  }
}

}  // namespace orvane::knowledge
