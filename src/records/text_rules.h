#pragma once
// Character rules shared by the theme and plugin validation. Texts reaching
// them come from the strict reader and are valid UTF-8.

#include <cstddef>
#include <string_view>

namespace orvane {

// `text` without its leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// The number of Unicode scalar values in `text`.
std::size_t count_characters(std::string_view text);

// Whether `text` holds 1 to `max_bytes` bytes, each `a`-`z`, `0`-`9` or `-`.
bool is_lowercase_id(std::string_view text, std::size_t max_bytes);

}  // namespace orvane
