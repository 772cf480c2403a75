#pragma once
// The Unicode rules of the knowledge index, all from ICU's character data
// and never from the C library, so no result depends on the process locale:
//   - White_Space (the Unicode property) for every trim;
//   - "alphanumeric" = Alphabetic, or general category Nd, Nl or No;
//   - a character's own full lower-case mapping, without context (slugs);
//   - whole-text lower-casing with the root locale, context rules included
//     (link keys: a word-final capital sigma becomes U+03C2).
// Texts are UTF-8. Ill-formed bytes are never White_Space, never
// alphanumeric and pass through lower-casing unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::knowledge {

// One decoded character: `c` is negative for an ill-formed sequence, and
// `next` is the byte after it (decode_next) or its first byte (decode_previous).
struct Decoded {
  int32_t c;
  std::size_t next;
};
Decoded decode_next(std::string_view text, std::size_t i);
Decoded decode_previous(std::string_view text, std::size_t end);

bool is_white_space(char32_t c);
bool is_alphanumeric(char32_t c);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);

// Appends the full lower-case mapping of `c` taken alone (capital sigma is
// always U+03C3; U+0130 gives "i" and U+0307) to `out` as UTF-8.
void append_char_lower(std::string& out, char32_t c);

// The whole text lower-cased by the default case conversion of the root locale.
std::string lowercase_text(std::string_view text);
// The same for upper case.
std::string uppercase_text(std::string_view text);

// The longest prefix of `text` holding at most `max_scalars` characters.
std::string_view prefix_of_scalars(std::string_view text, std::size_t max_scalars);

}  // namespace orvane::knowledge
