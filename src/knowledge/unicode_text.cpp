/*
 * Implements UTF-8 decoding, trimming, character classes and case conversion on ICU data, with
 * ASCII fast paths. decode_next and decode_previous step one character at a time and report
 * ill-formed bytes as a negative code, which stops the trims. Lower- and upper-casing run ICU's
 * case mapping with the root locale, appending to an output string through a byte sink.
 */
#include "knowledge/unicode_text.h"

#include <algorithm>
#include <cstdint>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvane::knowledge {
namespace {

// ICU takes "" as the root locale; nullptr would mean the process default,
// which follows LANG and would turn a Turkish user's "I" into a dotless ı.
constexpr const char* kRootLocale = "";

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool all_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

void append_ascii_lower(std::string& out, std::string_view text) {
  for (char c : text) out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c);
}

void append_icu_lower(std::string& out, std::string_view text) {
  // The sink appends to out rather than replacing it; the size is only a capacity hint.
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower(kRootLocale, 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  // The conversion fails only on resource exhaustion; keeping the text as it
  // was is the least surprising outcome then.
  if (U_FAILURE(status)) out.append(text);
}

void append_icu_upper(std::string& out, std::string_view text) {
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToUpper(kRootLocale, 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) out.append(text);
}

}  // namespace

Decoded decode_next(std::string_view text, std::size_t i) {
  // ICU's macros index with int32_t; a window of at most four bytes keeps
  // them safe on texts of any length.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + i;
  // Requires i < text.size(), as every caller here checks. At the last byte the window is 1, so a
  // lead byte whose continuation lies past the end decodes as ill-formed rather than reading
  // beyond the text.
  const auto window = static_cast<int32_t>(std::min<std::size_t>(text.size() - i, U8_MAX_LENGTH));
  int32_t offset = 0;
  UChar32 c;
  U8_NEXT(bytes, offset, window, c);
  // U8_NEXT consumes at least one byte even for an ill-formed sequence, so callers always advance.
  return Decoded{c, i + static_cast<std::size_t>(offset)};
}

Decoded decode_previous(std::string_view text, std::size_t end) {
  // Looks back at most four bytes, the longest sequence, clamped at 0 near the start; end must be
  // above 0, as trim checks.
  const std::size_t start = end >= U8_MAX_LENGTH ? end - U8_MAX_LENGTH : 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + start;
  auto offset = static_cast<int32_t>(end - start);
  UChar32 c;
  U8_PREV(bytes, 0, offset, c);
  return Decoded{c, start + static_cast<std::size_t>(offset)};
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_white_space(static_cast<unsigned char>(c));
  // Non-ASCII code points, U+0085 and U+00A0 among them, go to the Unicode property.
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const auto code_point = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
  const int8_t category = u_charType(code_point);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_next(text, i);
    // An ill-formed sequence ends the scan, so stray bytes at an edge are kept.
    if (d.c < 0 || !is_white_space(static_cast<char32_t>(d.c))) break;
    i = d.next;
  }
  return text.substr(i);
}

std::string_view trim(std::string_view text) {
  // The front is trimmed first, so an all-white text leaves nothing for the backward scan.
  text = trim_start(text);
  std::size_t end = text.size();
  while (end > 0) {
    const Decoded d = decode_previous(text, end);
    if (d.c < 0 || !is_white_space(static_cast<char32_t>(d.c))) break;
    end = d.next;
  }
  return text.substr(0, end);
}

void append_char_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c));
    return;
  }
  uint8_t encoded[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  // A surrogate or a value above U+10FFFF sets error, and nothing is appended for it.
  U8_APPEND(encoded, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  if (error) return;
  // A text of one character has no context, so no context rule can apply.
  append_icu_lower(out, std::string_view(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)));
}

std::string lowercase_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A single byte of 0x80 or above sends the whole text through ICU, so context rules see all of
  // it.
  if (all_ascii(text)) {
    append_ascii_lower(out, text);
  } else {
    append_icu_lower(out, text);
  }
  return out;
}

std::string uppercase_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (all_ascii(text)) {
    for (char c : text) out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c);
  } else {
    append_icu_upper(out, text);
  }
  return out;
}

std::string_view prefix_of_scalars(std::string_view text, std::size_t max_scalars) {
  std::size_t i = 0;
  // Each decode step counts once, so an ill-formed sequence counts as one character; max_scalars 0
  // gives an empty prefix.
  for (std::size_t count = 0; count < max_scalars && i < text.size(); ++count) i = decode_next(text, i).next;
  return text.substr(0, i);
}

}  // namespace orvane::knowledge
