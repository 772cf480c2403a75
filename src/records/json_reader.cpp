/*
 * JsonReader reads JSON text byte by byte. One index_ into bytes_ moves through white space,
 * strings and their escapes, numbers and literal words, and the failures raised here carry the
 * byte index where they were found. A number that fits is kept as a 64-bit integer. A longer
 * integer keeps its written text, and one with a fraction or exponent is converted once from its
 * whole text. Callers consume the opening quotation mark or sign first, then call end_map, end_seq
 * or end once a container's members or the record have been read.
 */
#include "core/utf8.h"
#include "records/json_reader.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

#include <unicode/utf8.h>

namespace orvane::records {
namespace {

// Failure texts used by more than one reader.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kLoneTrailingSurrogate = "lone trailing surrogate in hex escape";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// U8_APPEND_UNSAFE writes one to four bytes and advances length, so the four-byte buffer holds any
// code point. The unchecked macro relies on callers passing only non-surrogate code points up to
// U+10FFFF.
void append_utf8(std::string& out, std::uint32_t code_point) {
  char buffer[4];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(code_point));
  out.append(buffer, static_cast<std::size_t>(length));
}

// Returns -1 for a byte that is not a hex digit; decode_hex_escape turns that into a failure.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The process locale may use a decimal comma (GTK sets it from the
// environment), so numbers are converted in the C locale.
double parse_double_c_locale(const std::string& text) {
  // The C locale is created on the first call and kept for the process, so "1.5" reads as 1.5 even
  // where the process locale uses a decimal comma.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

std::optional<unsigned char> JsonReader::skip_whitespace() {
  while (index_ < bytes_.size()) {
    const auto c = static_cast<unsigned char>(bytes_[index_]);
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

std::optional<unsigned char> JsonReader::peek() const {
  if (index_ >= bytes_.size()) return std::nullopt;
  return static_cast<unsigned char>(bytes_[index_]);
}

// Places the failure just past the byte at index_, but never beyond the content. With 5 bytes,
// index_ 3 gives 4, and index_ 5 (at the end) gives 5.
ReadError JsonReader::peek_error(std::string text) const {
  return ReadError{std::move(text), std::min(bytes_.size(), index_ + 1)};
}

// Only an empty index is filled; a failure that already has a position keeps it.
ReadError JsonReader::fix_position(ReadError failure) const {
  if (!failure.index) failure.index = index_;
  return failure;
}

// Plain bytes are copied one run at a time, from start up to the next quotation mark, backslash or
// control byte. UTF-8 validity is checked once on the finished text, raw and decoded bytes
// together, so that failure is placed past the closing quotation mark.
ReadResult<std::string> JsonReader::parse_string() {
  std::string out;
  std::size_t start = index_;
  while (true) {
    while (index_ < bytes_.size()) {
      const auto c = static_cast<unsigned char>(bytes_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == bytes_.size()) return fail(error(std::string(kEofString)));
    const auto c = static_cast<unsigned char>(bytes_[index_]);
    if (c == '"') {
      out.append(bytes_.substr(start, index_ - start));
      ++index_;
      if (!is_valid_utf8(out)) return fail(error("invalid unicode code point"));
      return out;
    }
    if (c == '\\') {
      out.append(bytes_.substr(start, index_ - start));
      ++index_;
      if (auto escaped = parse_escape(out); !escaped) return fail(std::move(escaped).error());
      // The next run of plain bytes begins after the escape sequence just decoded.
      start = index_;
      continue;
    }
    // The control byte is consumed first, so the failure is placed just past it.
    ++index_;
    return fail(error("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

// The letter after the backslash is consumed before the switch, so an unknown escape is placed
// just past that letter.
ReadStatus JsonReader::parse_escape(std::string& out) {
  if (index_ == bytes_.size()) return fail(error(std::string(kEofString)));
  const char c = bytes_[index_++];
  switch (c) {
    case '"': out.push_back('"'); break;
    case '\\': out.push_back('\\'); break;
    case '/': out.push_back('/'); break;
    case 'b': out.push_back('\b'); break;
    case 'f': out.push_back('\f'); break;
    case 'n': out.push_back('\n'); break;
    case 'r': out.push_back('\r'); break;
    case 't': out.push_back('\t'); break;
    case 'u': return parse_unicode_escape(out);
    default: return fail(error(std::string(kInvalidEscape)));
  }
  return done;
}

ReadResult<std::uint16_t> JsonReader::decode_hex_escape() {
  // With fewer than four bytes left, index_ jumps to the end, so the EOF failure is placed at the
  // end of the content.
  if (bytes_.size() - index_ < 4) {
    index_ = bytes_.size();
    return fail(error(std::string(kEofString)));
  }
  int value = 0;
  bool valid = true;
  // All four bytes are read even when one is not hex, so a failure is placed past the fourth.
  // "00e9" gives 0xE9, that is 233.
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = hex_value(static_cast<unsigned char>(bytes_[index_ + k]));
    if (digit < 0) valid = false;
    value = value * 16 + (digit < 0 ? 0 : digit);
  }
  index_ += 4;
  if (!valid) return fail(error(std::string(kInvalidEscape)));
  return static_cast<std::uint16_t>(value);
}

ReadStatus JsonReader::parse_unicode_escape(std::string& out) {
  auto first = decode_hex_escape();
  if (!first) return fail(std::move(first).error());
  const std::uint16_t lead = *first;
  // A trailing surrogate cannot come first; any code unit outside D800 to DFFF is a whole code
  // point.
  if (lead >= 0xDC00 && lead <= 0xDFFF) return fail(error(std::string(kLoneTrailingSurrogate)));
  if (lead < 0xD800 || lead > 0xDBFF) {
    append_utf8(out, lead);
    return done;
  }
  // A leading surrogate must be followed at once by a backslash, then 'u', then a trailing
  // surrogate.
  for (const char expected : {'\\', 'u'}) {
    if (index_ == bytes_.size()) return fail(error(std::string(kEofString)));
    const char c = bytes_[index_++];
    if (c != expected) return fail(error(std::string(kEndOfHexEscape)));
  }
  auto second = decode_hex_escape();
  if (!second) return fail(std::move(second).error());
  const std::uint16_t trail = *second;
  if (trail < 0xDC00 || trail > 0xDFFF) return fail(error(std::string(kLoneLeadingSurrogate)));
  // For lead 0xD83D and trail 0xDE00: (0x3D << 10) | 0x200 is 0xF600, and adding 0x10000 gives
  // U+1F600.
  append_utf8(out, ((static_cast<std::uint32_t>(lead - 0xD800) << 10) | (trail - 0xDC00)) + 0x10000);
  return done;
}

ReadResult<JsonNumber> JsonReader::parse_number(bool positive) {
  // When negative, the caller has already consumed the minus sign, so start steps back one byte to
  // include it in any text kept.
  const std::size_t start = positive ? index_ : index_ - 1;
  if (index_ == bytes_.size()) return fail(error(std::string(kEofValue)));
  const auto first = static_cast<unsigned char>(bytes_[index_++]);
  std::uint64_t significand = 0;
  if (first == '0') {
    // "01" fails, placed past the second digit.
    if (auto next = peek(); next && is_digit(*next)) return fail(peek_error(std::string(kInvalidNumber)));
  } else if (first >= '1' && first <= '9') {
    significand = first - '0';
    while (auto next = peek()) {
      if (!is_digit(*next)) break;
      const std::uint64_t digit = *next - '0';
      // This checks that significand * 10 + digit would exceed the 64-bit maximum without
      // computing it. After 1844674407370955161, a digit 5 still fits and gives the maximum,
      // 18446744073709551615, while a 6 goes on to parse_beyond_u64.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return parse_beyond_u64(start);
      }
      significand = significand * 10 + digit;
      eat();
    }
  } else {
    // The offending first byte is already consumed, so the failure is placed just past it.
    return fail(error(std::string(kInvalidNumber)));
  }
  // A fraction or exponent sends the number to float conversion, which re-reads it from start.
  if (auto next = peek(); next && (*next == '.' || *next == 'e' || *next == 'E')) {
    return parse_digits_as_float(start);
  }
  if (positive) return JsonNumber(significand);
  // "-0" becomes the double -0.0 so its sign is kept.
  if (significand == 0) return JsonNumber(-0.0);
  // Any significand up to 2^63 negates to a negative int64. A larger one wraps to a non-negative
  // value, so "-9223372036854775809" keeps its written text instead.
  const auto negated = static_cast<std::int64_t>(std::uint64_t{0} - significand);
  if (negated >= 0) return JsonNumber(WideInteger{std::string(bytes_.substr(start, index_ - start))});
  return JsonNumber(negated);
}

// A number whose digits have outgrown 64 bits: still an integer when no
// fraction or exponent follows, so that a range check names it as written.
ReadResult<JsonNumber> JsonReader::parse_beyond_u64(std::size_t start) {
  while (auto next = peek()) {
    if (!is_digit(*next)) break;
    eat();
  }
  if (auto next = peek(); next && (*next == '.' || *next == 'e' || *next == 'E')) {
    return parse_digits_as_float(start);
  }
  // The kept text includes any minus sign, e.g. "-99999999999999999999".
  return JsonNumber(WideInteger{std::string(bytes_.substr(start, index_ - start))});
}

// The rest of a number that is not a 64-bit integer: more digits, a
// fraction, an exponent. The syntax is checked here; the value is converted
// from the whole text at once.
ReadResult<JsonNumber> JsonReader::parse_digits_as_float(std::size_t start) {
  while (auto next = peek()) {
    if (!is_digit(*next)) break;
    eat();
  }
  // An empty optional compares unequal to '.', so the end of the content ends the number here.
  if (peek() == '.') {
    eat();
    std::size_t digits = 0;
    while (auto next = peek()) {
      if (!is_digit(*next)) break;
      eat();
      ++digits;
    }
    // "1." at the end is an EOF failure, while "1.x" is an invalid number placed past the 'x'.
    if (digits == 0) {
      return fail(peek_error(std::string(peek() ? kInvalidNumber : kEofValue)));
    }
  }
  if (auto next = peek(); next && (*next == 'e' || *next == 'E')) {
    eat();
    if (auto sign = peek(); sign && (*sign == '+' || *sign == '-')) eat();
    if (index_ == bytes_.size()) return fail(error(std::string(kEofValue)));
    // The exponent needs at least one digit after its optional sign: "1e" at the end is EOF, and
    // "1e+x" fails past the 'x'.
    if (!is_digit(static_cast<unsigned char>(bytes_[index_++]))) return fail(error(std::string(kInvalidNumber)));
    while (auto digit = peek()) {
      if (!is_digit(*digit)) break;
      eat();
    }
  }
  const double value = parse_double_c_locale(std::string(bytes_.substr(start, index_ - start)));
  // A value that overflows a double, such as "1e400", is refused.
  if (std::isinf(value)) return fail(error("number out of range"));
  return JsonNumber(value);
}

// Each letter is consumed before it is compared, so for "nulx" the mismatch is placed just past
// the 'x'.
ReadStatus JsonReader::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (index_ == bytes_.size()) return fail(error(std::string(kEofValue)));
    if (bytes_[index_++] != expected) return fail(error("expected ident"));
  }
  return done;
}

ReadStatus JsonReader::parse_object_colon() {
  const auto next = skip_whitespace();
  if (!next) return fail(peek_error("EOF while parsing an object"));
  if (*next != ':') return fail(peek_error("expected `:`"));
  eat();
  return done;
}

// A scalar is read in full so that its value can appear in the message; an array or object is only
// named, and its bracket is not consumed. At the end of the content peek gives 0, which leads to
// "expected value". A failure while reading the scalar itself is returned unchanged.
ReadError JsonReader::peek_invalid_type(std::string_view expected) {
  const unsigned char next = peek().value_or(0);
  std::string found;
  if (next == 'n' || next == 't' || next == 'f') {
    eat();
    const std::string_view rest = next == 'n' ? "ull" : next == 't' ? "rue" : "alse";
    if (auto read = parse_ident(rest); !read) return std::move(read).error();
    found = next == 'n' ? "null" : next == 't' ? "boolean `true`" : "boolean `false`";
  } else if (next == '-' || is_digit(next)) {
    if (next == '-') eat();
    auto number = parse_number(next != '-');
    if (!number) return std::move(number).error();
    found = describe_number(*number);
  } else if (next == '"') {
    eat();
    auto text = parse_string();
    if (!text) return std::move(text).error();
    found = describe_string(*text);
  } else if (next == '[') {
    found = "sequence";
  } else if (next == '{') {
    found = "map";
  } else {
    return peek_error("expected value");
  }
  // The invalid-type failure is placed at the current index: after the scalar, or at the unread
  // bracket.
  return fix_position(ReadError{invalid_type(found, expected), std::nullopt});
}

ReadStatus JsonReader::end_map() {
  const auto next = skip_whitespace();
  if (!next) return fail(peek_error("EOF while parsing an object"));
  if (*next == '}') {
    eat();
    return done;
  }
  // A comma where the closing brace belongs is reported as a trailing comma; any other byte is
  // reported as trailing characters.
  return fail(peek_error(std::string(*next == ',' ? kTrailingComma : kTrailingCharacters)));
}

ReadStatus JsonReader::end_seq() {
  const auto next = skip_whitespace();
  if (!next) return fail(peek_error("EOF while parsing a list"));
  if (*next == ']') {
    eat();
    return done;
  }
  // Looks past the comma: "[1,]" is a trailing comma and "[1,2]" is trailing characters, both
  // placed past the byte after the comma.
  if (*next == ',') {
    eat();
    const auto after = skip_whitespace();
    return fail(peek_error(std::string(after == ']' ? kTrailingComma : kTrailingCharacters)));
  }
  return fail(peek_error(std::string(kTrailingCharacters)));
}

ReadStatus JsonReader::end() {
  if (skip_whitespace()) return fail(peek_error(std::string(kTrailingCharacters)));
  return done;
}

std::string JsonReader::describe(const ReadError& failure) const {
  // A failure without an index uses the current one, clamped to the content.
  const std::size_t index = std::min(failure.index.value_or(index_), bytes_.size());
  const std::string_view before = bytes_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i) {
    if (before[i] == '\n') ++line;
  }
  return failure.text + " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
}

}  // namespace orvane::records
