#include "knowledge/parser/markdown_parser.h"

#include <cstddef>
#include <string>
#include <unordered_map>

#include "knowledge/parser/link_scan.h"
#include "knowledge/unicode_text.h"

namespace orvane {
namespace {

using knowledge::trim;
using knowledge::trim_start;

enum class Fence { kNone, kBacktick, kTilde };

constexpr std::size_t kMaxHeadingLevel = 6;

// Returns the fence character of a fence line, or 0.
char fence_char(std::string_view stripped) {
  if (stripped.starts_with("```")) return '`';
  if (stripped.starts_with("~~~")) return '~';
  return 0;
}

Fence next_fence_state(Fence state, char c) {
  const Fence kind = c == '`' ? Fence::kBacktick : Fence::kTilde;
  if (state == Fence::kNone) return kind;
  if (state == kind) return Fence::kNone;
  return state;
}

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

class DocumentParser {
 public:
  void parse_line(std::string_view line, std::uint64_t line_number) {
    const std::string_view stripped = trim_start(line);
    if (const char c = fence_char(stripped)) {
      fence_ = next_fence_state(fence_, c);
      return;
    }
    if (fence_ != Fence::kNone) return;
    if (auto heading = read_heading(stripped, line_number)) {
      heading->slug = slugs_.assign(slugify_title(heading->title));
      result_.headings.push_back(std::move(*heading));
    }
    knowledge::scan_line_links(line, line_number, result_.references);
  }

  ParsedDocument take() { return std::move(result_); }

 private:
  Fence fence_ = Fence::kNone;
  SlugCounter slugs_;
  ParsedDocument result_;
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

ParsedDocument parse_markdown_knowledge(std::string_view text) {
  DocumentParser parser;
  std::uint64_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line =
        feed == std::string_view::npos ? text.substr(start) : text.substr(start, feed - start);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    parser.parse_line(line, ++line_number);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return parser.take();
}

}  // namespace orvane
