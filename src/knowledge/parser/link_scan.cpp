#include "knowledge/parser/link_scan.h"

#include <cstddef>
#include <optional>
#include <string>

#include "knowledge/unicode_text.h"

namespace orvane::knowledge {
namespace {

constexpr std::size_t kContextScalars = 240;
constexpr std::size_t npos = std::string_view::npos;

// The first occurrence of a needle at or after a position. Callers ask with
// positions that never go back, so an earlier answer that is still at or
// after the new position is still the first one: the line is searched at
// most once per needle in all, which keeps a line of a million '[' linear.
class ForwardSearch {
 public:
  ForwardSearch(std::string_view haystack, std::string_view needle) : haystack_(haystack), needle_(needle) {}

  std::size_t find(std::size_t from) {
    if (!searched_ || (found_ != npos && found_ < from)) {
      found_ = haystack_.find(needle_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view haystack_;
  std::string_view needle_;
  std::size_t found_ = npos;
  bool searched_ = false;
};

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<ParsedReference> read_wiki_link(std::string_view inner) {
  ParsedReference reference;
  std::string_view target_part = inner;
  if (const std::size_t bar = inner.find('|'); bar != npos) {
    reference.display_text = non_empty_trimmed(inner.substr(bar + 1));
    target_part = inner.substr(0, bar);
  }
  if (const std::size_t hash = target_part.find('#'); hash != npos) {
    reference.heading = non_empty_trimmed(target_part.substr(hash + 1));
    target_part = target_part.substr(0, hash);
  }
  reference.target = std::string(trim(target_part));
  if (!reference.heading && reference.target.empty()) return std::nullopt;
  return reference;
}

std::string_view strip_all(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool ends_with_md_any_case(std::string_view path) {
  if (path.size() < 3) return false;
  const std::string_view tail = path.substr(path.size() - 3);
  return tail[0] == '.' && ascii_lower(tail[1]) == 'm' && ascii_lower(tail[2]) == 'd';
}

std::optional<ParsedReference> read_markdown_link(std::string_view text, std::string_view destination) {
  const std::string_view d = strip_all(strip_all(trim(destination), '<'), '>');
  if (d.find("://") != npos || d.starts_with("mailto:") || d.starts_with('#')) return std::nullopt;
  ParsedReference reference;
  std::string_view path = d;
  if (const std::size_t hash = d.find('#'); hash != npos) {
    reference.heading = non_empty_trimmed(d.substr(hash + 1));
    path = d.substr(0, hash);
  }
  if (!ends_with_md_any_case(path)) return std::nullopt;
  reference.target = std::string(trim(path));
  reference.display_text = non_empty_trimmed(text);
  return reference;
}

}  // namespace

std::string_view line_context(std::string_view line) { return prefix_of_scalars(trim(line), kContextScalars); }

void scan_line_links(std::string_view line, std::uint64_t line_number, std::vector<ParsedReference>& out) {
  const std::size_t first_new = out.size();
  ForwardSearch wiki_close(line, "]]");
  ForwardSearch link_middle(line, "](");
  ForwardSearch link_close(line, ")");
  bool in_code = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '`') {
      in_code = !in_code;
      ++i;
      continue;
    }
    if (in_code || c != '[') {
      ++i;
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '[') {
      if (const std::size_t close = wiki_close.find(i + 2); close != npos) {
        if (auto reference = read_wiki_link(line.substr(i + 2, close - (i + 2)))) out.push_back(std::move(*reference));
        i = close + 2;
        continue;
      }
    }
    if (i > 0 && line[i - 1] == '!') {
      ++i;
      continue;
    }
    const std::size_t middle = link_middle.find(i + 1);
    const std::size_t close = middle == npos ? npos : link_close.find(middle + 2);
    if (close == npos) {
      ++i;
      continue;
    }
    if (auto reference = read_markdown_link(line.substr(i + 1, middle - (i + 1)),
                                            line.substr(middle + 2, close - (middle + 2)))) {
      out.push_back(std::move(*reference));
    }
    i = close + 1;
  }
  if (out.size() == first_new) return;
  const std::string context(line_context(line));
  for (std::size_t k = first_new; k < out.size(); ++k) {
    out[k].context = context;
    out[k].line = line_number;
  }
}

}  // namespace orvane::knowledge
