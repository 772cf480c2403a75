/*
 * Checks UTF-8 and converts bytes to text with ill-formed parts replaced. sequence_length accepts
 * a sequence only when its lead byte, the narrowed range of its second byte and its continuation
 * bytes all fit. That rejects overlong forms, surrogates and values above U+10FFFF.
 * ill_formed_length then says how many bytes one replacement covers. to_lossy_utf8 and the JSON
 * string writer both walk text with this pair.
 */
#include "core/utf8.h"

#include <cstddef>
#include <cstdint>

namespace orvane {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `at`, or 0.
std::size_t sequence_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of the input is ill-formed; this is checked before any byte
  // past the end is read.
  if (bytes.size() - at < length) return 0;
  // Only the second byte has a narrowed range; later bytes just need to be continuation bytes.
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(static_cast<unsigned char>(bytes[at + i]))) return 0;
  }
  return length;
}

// Bytes of the ill-formed subsequence starting at `at`: the lead byte and the
// continuation bytes that were still acceptable, at least one.
std::size_t ill_formed_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t expected = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    expected = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    expected = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    expected = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each is replaced alone.
    return 1;
  }
  std::size_t length = 1;
  // Example: for E2 82 at the end, E2 expects 3 bytes and 82 is in range, then the input ends, so
  // both bytes become one replacement. For E0 80, the byte 80 is below A0, so E0 is replaced alone
  // and 80 then gets its own replacement.
  while (length < expected && at + length < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[at + length]);
    const bool acceptable = length == 1 ? (next >= low && next <= high) : is_continuation(next);
    if (!acceptable) break;
    ++length;
  }
  return length;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) { return sequence_length(bytes, at); }

std::size_t utf8_ill_formed_length(std::string_view bytes, std::size_t at) { return ill_formed_length(bytes, at); }

std::string to_lossy_utf8(std::string_view bytes) {
  // Valid input is copied in one step, which skips the byte-by-byte rebuild below.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 8);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = sequence_length(bytes, at);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text.append("\xEF\xBF\xBD");
      at += ill_formed_length(bytes, at);
    }
  }
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Runs of ASCII are the common case in Markdown.
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = sequence_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace orvane
