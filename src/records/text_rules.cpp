/*
 * Applies character rules to UTF-8 text. Trimming uses ICU's UTF-8 iteration macros and its
 * White_Space property, counting works on bytes, and the id check accepts only ASCII letters,
 * digits and hyphens.
 */
#include "records/text_rules.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvane {
namespace {

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = bytes_of(text);
  auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A negative `c` means a malformed sequence, which stops trimming just like a non-space
    // character.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  while (length > start) {
    std::int32_t previous = length;
    UChar32 c;
    // Steps back from the end but never below `start`, so the two trims cannot cross. Text made
    // only of white space gives an empty view.
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    length = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length - start));
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    // Counts every byte that is not a continuation byte (10xxxxxx). For example, é is stored as C3
    // A9 and counts once.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool is_lowercase_id(std::string_view text, std::size_t max_bytes) {
  // Empty text fails even when max_bytes is 0.
  if (text.empty() || text.size() > max_bytes) return false;
  for (const char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace orvane
