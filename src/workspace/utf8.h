#pragma once
// Strict UTF-8 checks shared by the file reader and the database reader.

#include <string>
#include <string_view>

namespace orvane {

// True when `bytes` is well-formed UTF-8: shortest forms only, no surrogate
// code points, nothing above U+10FFFF. U+0000 is allowed.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as text: each ill-formed subsequence (the longest prefix of a
// sequence that could still have been valid, or one byte) becomes U+FFFD.
std::string to_lossy_utf8(std::string_view bytes);

}  // namespace orvane
