/*
 * Builds the texts that the reader's messages use to show a value that was found. describe_number
 * chooses by the JsonNumber alternative, showing integers as written and doubles through
 * format_float. describe_string quotes text, escaping the fixed control characters and anything
 * that ICU says does not print on its own. invalid_type and invalid_value put a description and
 * the expected kind into the two message forms.
 */
#include "records/value_text.h"

#include <charconv>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvane::records {
namespace {

// Characters shown escaped inside a quoted string of a message: those that
// do not print on their own.
bool needs_unicode_escape(UChar32 c) {
  // Combining marks are escaped even when their general category would otherwise let them through.
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  // A plain space prints as itself, although its category is checked below as a space separator.
  if (c == ' ') return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string describe_number(const JsonNumber& number) {
  if (const auto* unsigned_value = std::get_if<std::uint64_t>(&number)) {
    return "integer `" + std::to_string(*unsigned_value) + "`";
  }
  if (const auto* signed_value = std::get_if<std::int64_t>(&number)) {
    return "integer `" + std::to_string(*signed_value) + "`";
  }
  if (const auto* wide_value = std::get_if<WideInteger>(&number)) return "integer `" + wide_value->text + "`";
  return "floating point `" + format_float(std::get<double>(number)) + "`";
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t begin = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    switch (c) {
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (c >= 0 && needs_unicode_escape(c)) {
      char hex[8];
      auto written = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned>(c), 16);
      out += "\\u{";
      out.append(hex, written.ptr);
      out += "}";
    } else {
      out.append(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
    }
  }
  out += "\"";
  return out;
}

std::string format_float(double value) {
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0.0";
  char buffer[32];
  // Scientific format without a precision gives the shortest digits that read back as the same
  // double, such as 1.2e+01.
  auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits(text.substr(0, e));
  // Leaves only the significant digits, so 1.2 becomes 12.
  if (digits.size() > 1) digits.erase(1, 1);  // the decimal point after the first digit
  int exponent = 0;
  // The '+' is skipped because from_chars does not accept a leading plus sign.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  const int k = point - length;
  // The number is an integer of at most 16 digits, padded with zeros, so 12.0 (12, point 2, k 0)
  // gives "12.0".
  if (k >= 0 && point <= 16) return out + digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  if (point > 0 && point <= 16) return out + digits.substr(0, point) + "." + digits.substr(point);
  // A small fraction, so 0.0001 (1e-04, point -3) gives "0." followed by 000 and 1.
  if (point > -5 && point <= 0) return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  // Anything larger or smaller uses an exponent: 1e23 (point 24) gives "1e23", and 1.5e-7 (point
  // -6) falls to the next line, giving "1.5e-7".
  if (length == 1) return out + digits + "e" + std::to_string(point - 1);
  return out + digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(point - 1);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

}  // namespace orvane::records
