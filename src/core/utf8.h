#pragma once
// Strict UTF-8 checks shared by every reader of outside text and the JSON writer.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// True when `bytes` is well-formed UTF-8: shortest forms only, no surrogate
// code points, nothing above U+10FFFF. U+0000 is allowed.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as text: each ill-formed subsequence (the longest prefix of a
// sequence that could still have been valid, or one byte) becomes U+FFFD.
std::string to_lossy_utf8(std::string_view bytes);

// Length of the well-formed sequence starting at `at`, or 0 if there is none.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// Length of the ill-formed subsequence starting at `at` (at least 1): the
// bytes that one U+FFFD stands for.
std::size_t utf8_ill_formed_length(std::string_view bytes, std::size_t at);

}  // namespace orvane
