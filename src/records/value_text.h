#pragma once
// How the reader's messages show a value that was found where another kind
// was expected: "integer `5`", "floating point `1.5`", "string \"x\"".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::records {

// A whole number written without fraction or exponent that fits neither 64-bit
// type, kept as written ("99999999999999999999", "-9223372036854775809"): it
// is still an integer, only out of every integer type's range.
struct WideInteger {
  std::string text;
};

// A number as the reader classifies it: digits only (U64), a minus sign and
// digits that fit a signed 64-bit integer (I64), longer whole numbers
// (WideInteger), anything else (F64; this includes -0, fractions and
// exponents).
using JsonNumber = std::variant<std::uint64_t, std::int64_t, WideInteger, double>;

// The reader's description of a number, as invalid-type and invalid-value
// texts show it: "integer `5`", "floating point `1.5`".
std::string describe_number(const JsonNumber& number);
// "string " and the text quoted and escaped the way the messages show it.
std::string describe_string(std::string_view text);
// The shortest text that reads back as `value`: 12.0, 1e23, -0.0, 0.0001.
std::string format_float(double value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);

}  // namespace orvane::records
