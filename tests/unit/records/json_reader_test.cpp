/*
 * Checks the JSON reader's building blocks one value at a time: unsigned bytes, strings, RGB
 * colours, named enums, the quoting of strings inside messages and the printing of floats. Each
 * reader runs through read_whole via read_as_text, which reduces a success to ok: plus the value
 * as text and a failure to its message, so one string comparison covers both. The tables pin down
 * which line and column each message names for scalars, containers and whitespace.
 */
#include "records/json_reader.h"

#include <gtest/gtest.h>

#include "records/record_reader.h"
#include "records/rgb_color.h"

namespace orvane::records {
namespace {

// The reader's answer for a content read as one value: the value as text,
// or the failure message.
template <class Read>
std::string read_as_text(std::string_view bytes, Read read) {
  // read_whole applies the lambda to the whole input, so bytes left after the value fail with
  // trailing characters, as SecondValue shows.
  auto value = read_whole<std::string>(bytes, [&](JsonReader& reader) -> ReadResult<std::string> {
    auto read_value = read(reader);
    // A failed inner read ends the whole read with that error.
    if (!read_value) return fail(std::move(read_value).error());
    // The branch is chosen at compile time from the inner reader's value type: text passes
    // through, a colour becomes red,green,blue, and anything else, such as a u8 or an enum index,
    // goes through std::to_string.
    if constexpr (std::is_same_v<std::decay_t<decltype(*read_value)>, std::string>) {
      return *read_value;
    } else if constexpr (std::is_same_v<std::decay_t<decltype(*read_value)>, RgbColor>) {
      return std::to_string(read_value->red) + "," + std::to_string(read_value->green) + "," +
             std::to_string(read_value->blue);
    } else {
      return std::to_string(*read_value);
    }
  });
  // The ok: prefix keeps a successful value from ever matching a failure message.
  return value ? "ok:" + *value : value.error();
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string expected;  // "ok:<value>" or the failure message
};

// Each case's name becomes its test name, so names must be unique within a suite.
std::string case_name(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

class ReadU8 : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadU8, AcceptsDigitsUpTo255AndNamesEverythingElse) {
  EXPECT_EQ(read_as_text(GetParam().bytes, read_u8), GetParam().expected);
}

// Plain digits are integers, but any fraction or exponent, and -0, make a float even when the
// value is whole (1e2 reads as 100.0). Integers too wide for 64 bits keep their digits in the
// message, while wide values with a fraction or exponent print as 1e20. Columns count bytes
// consumed: 256 ends at column 3, and a container type error stops before its bracket, so [1]
// gives column 0 and the object after one space column 1. A byte order mark is not skipped.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadU8,
    ::testing::Values(
        ReadCase{"Zero", "0", "ok:0"}, ReadCase{"Max", " 255 \n", "ok:255"},
        ReadCase{"Above", "256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
        ReadCase{"Negative", "-1", "invalid value: integer `-1`, expected u8 at line 1 column 2"},
        ReadCase{"WholeFloat", "12.0", "invalid type: floating point `12.0`, expected u8 at line 1 column 4"},
        ReadCase{"Exponent", "1e2", "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
        ReadCase{"NegativeZero", "-0", "invalid type: floating point `-0.0`, expected u8 at line 1 column 2"},
        ReadCase{"TooLongForU64", "99999999999999999999",
                 "invalid value: integer `99999999999999999999`, expected u8 at line 1 column 20"},
        ReadCase{"NegativeTooLongForI64", "-99999999999999999999",
                 "invalid value: integer `-99999999999999999999`, expected u8 at line 1 column 21"},
        ReadCase{"TooLongWithFraction", "99999999999999999999.0",
                 "invalid type: floating point `1e20`, expected u8 at line 1 column 22"},
        ReadCase{"TooLongWithExponent", "99999999999999999999e0",
                 "invalid type: floating point `1e20`, expected u8 at line 1 column 22"},
        ReadCase{"U64Max", "18446744073709551615",
                 "invalid value: integer `18446744073709551615`, expected u8 at line 1 column 20"},
        ReadCase{"I64Min", "-9223372036854775808",
                 "invalid value: integer `-9223372036854775808`, expected u8 at line 1 column 20"},
        ReadCase{"BelowI64", "-9223372036854775809",
                 "invalid value: integer `-9223372036854775809`, expected u8 at line 1 column 20"},
        ReadCase{"BelowI64BeyondU64", "-18446744073709551616",
                 "invalid value: integer `-18446744073709551616`, expected u8 at line 1 column 21"},
        ReadCase{"SmallFraction", "0.0001", "invalid type: floating point `0.0001`, expected u8 at line 1 column 6"},
        ReadCase{"TinyFraction", "15e-8", "invalid type: floating point `1.5e-7`, expected u8 at line 1 column 5"},
        ReadCase{"DigitString", "\"12\"", "invalid type: string \"12\", expected u8 at line 1 column 4"},
        ReadCase{"Null", "null", "invalid type: null, expected u8 at line 1 column 4"},
        ReadCase{"True", "true", "invalid type: boolean `true`, expected u8 at line 1 column 4"},
        ReadCase{"Array", "[1]", "invalid type: sequence, expected u8 at line 1 column 0"},
        ReadCase{"Object", " {}", "invalid type: map, expected u8 at line 1 column 1"},
        ReadCase{"LeadingZero", "01", "invalid number at line 1 column 2"},
        ReadCase{"NoFractionDigits", "1.x", "invalid number at line 1 column 3"},
        ReadCase{"EndAfterPoint", "1.", "EOF while parsing a value at line 1 column 2"},
        ReadCase{"EndAfterExponent", "1e", "EOF while parsing a value at line 1 column 2"},
        ReadCase{"OutOfRange", "1e400", "number out of range at line 1 column 5"},
        ReadCase{"LoneMinus", "-", "EOF while parsing a value at line 1 column 1"},
        ReadCase{"MinusLetter", "-x", "invalid number at line 1 column 2"},
        ReadCase{"Plus", "+1", "expected value at line 1 column 1"},
        ReadCase{"SecondValue", "1 2", "trailing characters at line 1 column 3"},
        ReadCase{"ShortLiteral", "tru", "EOF while parsing a value at line 1 column 3"},
        ReadCase{"BadLiteral", "trux", "expected ident at line 1 column 4"},
        ReadCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        ReadCase{"WhiteSpaceOnly", " \t\r\n  ", "EOF while parsing a value at line 2 column 2"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF" "1", "expected value at line 1 column 1"}),
    case_name);

class ReadText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadText, DecodesEscapesAndRejectsRawControlsAndBadUtf8) {
  EXPECT_EQ(read_as_text(GetParam().bytes, read_text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, ReadText,
    ::testing::Values(
        ReadCase{"Plain", "\"Ocean\"", "ok:Ocean"}, ReadCase{"EscapedTab", "\"a\\tb\"", "ok:a\tb"},
        ReadCase{"AllEscapes", R"("\"\\\/\b\f\n\r")", "ok:\"\\/\b\f\n\r"},
        ReadCase{"BmpEscape", "\"\\u00e9\"", "ok:\xC3\xA9"},
        ReadCase{"NulEscape", "\"\\u0000\"", std::string("ok:\0", 4)},
        ReadCase{"SurrogatePair", "\"\\ud83d\\ude00\"", "ok:\xF0\x9F\x98\x80"},
        ReadCase{"RawUtf8", "\"\xE4\xB8\xAD\"", "ok:\xE4\xB8\xAD"},
        ReadCase{"RawTab", "\"a\tb\"",
                 "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ReadCase{"RawNewline", "\"a\nb\"",
                 "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        ReadCase{"InvalidUtf8", "\"a\xFF\"", "invalid unicode code point at line 1 column 4"},
        ReadCase{"EncodedSurrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
        ReadCase{"TrailingSurrogate", "\"\\ude00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        ReadCase{"FirstTrailingSurrogate", "\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        ReadCase{"TwoTrailingSurrogates", "\"\\udc00\\udc00\"",
                 "lone trailing surrogate in hex escape at line 1 column 7"},
        ReadCase{"UnpairedLead", "\"\\ud83d\"", "unexpected end of hex escape at line 1 column 8"},
        ReadCase{"LeadThenBmp", "\"\\ud83d\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        ReadCase{"BadEscape", "\"\\x\"", "invalid escape at line 1 column 3"},
        ReadCase{"BadHex", "\"\\u12g4\"", "invalid escape at line 1 column 7"},
        ReadCase{"Unterminated", "\"abc", "EOF while parsing a string at line 1 column 4"},
        ReadCase{"Number", "5", "invalid type: integer `5`, expected a string at line 1 column 1"},
        ReadCase{"WideInteger", "-99999999999999999999",
                 "invalid type: integer `-99999999999999999999`, expected a string at line 1 column 21"},
        ReadCase{"Array", "[]", "invalid type: sequence, expected a string at line 1 column 0"}),
    case_name);

class ReadColor : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadColor, TakesExactlyThreeComponents) {
  EXPECT_EQ(read_as_text(GetParam().bytes, read_rgb_color), GetParam().expected);
}

// A colour must be an array of exactly three u8 values. Too few elements are reported at the
// closing bracket, while a fourth is reported as trailing characters at that element: in [1, 2, 3,
// 4] the 4 sits at column 11. A comma before ] is named a trailing comma; a hex string or an
// object is a type error.
INSTANTIATE_TEST_SUITE_P(
    Colors, ReadColor,
    ::testing::Values(
        ReadCase{"Three", "[250, 248, 240]", "ok:250,248,240"},
        ReadCase{"Spaced", "[ 0 ,\n 0 , 0 ]", "ok:0,0,0"},
        ReadCase{"Four", "[1, 2, 3, 4]", "trailing characters at line 1 column 11"},
        ReadCase{"Two", "[1, 2]", "invalid length 2, expected an array of length 3 at line 1 column 6"},
        ReadCase{"Empty", "[]", "invalid length 0, expected an array of length 3 at line 1 column 2"},
        ReadCase{"TrailingComma", "[1, 2, 3,]", "trailing comma at line 1 column 10"},
        ReadCase{"InnerTrailingComma", "[1, 2,]", "trailing comma at line 1 column 7"},
        ReadCase{"MissingComma", "[1 2 3]", "expected `,` or `]` at line 1 column 4"},
        ReadCase{"Unclosed", "[1, 2, 3", "EOF while parsing a list at line 1 column 8"},
        ReadCase{"Component256", "[1, 256, 3]", "invalid value: integer `256`, expected u8 at line 1 column 7"},
        ReadCase{"Hex", "\"#fafaf0\"",
                 "invalid type: string \"#fafaf0\", expected an array of length 3 at line 1 column 9"},
        ReadCase{"Object", "{\"r\": 1}", "invalid type: map, expected an array of length 3 at line 1 column 0"}),
    case_name);

// read_enum returns the index of the matching name, so dark gives 1 and light 0. The object form
// must hold exactly one key whose value is null; any other value is reported as expected unit, and
// an empty or two-member object fails with expected value.
TEST(ReadEnum, AcceptsTheNameAsStringOrAsSingleMemberObjectWithNull) {
  constexpr std::string_view names[] = {"light", "dark"};
  auto read = [&](JsonReader& reader) { return read_enum(reader, names); };
  EXPECT_EQ(read_as_text("\"dark\"", read), "ok:1");
  EXPECT_EQ(read_as_text("{ \"light\" : null }", read), "ok:0");
  EXPECT_EQ(read_as_text("\"Dark\"", read), "unknown variant `Dark`, expected `light` or `dark` at line 1 column 6");
  EXPECT_EQ(read_as_text("{\"Dark\": null}", read),
            "unknown variant `Dark`, expected `light` or `dark` at line 1 column 7");
  EXPECT_EQ(read_as_text("{\"dark\": 1}", read), "invalid type: integer `1`, expected unit at line 1 column 10");
  EXPECT_EQ(read_as_text("{\"dark\": null, \"light\": null}", read), "expected value at line 1 column 13");
  EXPECT_EQ(read_as_text("{}", read), "expected value at line 1 column 2");
}

// The object form keeps the syntax rules of every object: a comma before the
// closing brace and a key that is not a string are named as such.
TEST(ReadEnum, ObjectFormNamesATrailingCommaAndANonStringKey) {
  constexpr std::string_view names[] = {"light", "dark"};
  auto read = [&](JsonReader& reader) { return read_enum(reader, names); };
  EXPECT_EQ(read_as_text("{\"dark\": null,}", read), "trailing comma at line 1 column 15");
  EXPECT_EQ(read_as_text("{\"dark\": null ,\n }", read), "trailing comma at line 2 column 2");
  EXPECT_EQ(read_as_text("{5: null}", read), "key must be a string at line 1 column 2");
  EXPECT_EQ(read_as_text("{ null: null}", read), "key must be a string at line 1 column 3");
  EXPECT_EQ(read_as_text("{,}", read), "key must be a string at line 1 column 2");
  // A bare null or number is neither accepted form, so it fails at its first byte.
  EXPECT_EQ(read_as_text("null", read), "expected value at line 1 column 1");
  EXPECT_EQ(read_as_text("1", read), "expected value at line 1 column 1");
}

// Two names are joined with or; three or more are listed after one of.
TEST(ReadEnum, ListsThreeOrMoreNamesWithOneOf) {
  constexpr std::string_view names[] = {"info", "note", "tip", "success", "warning"};
  auto read = [&](JsonReader& reader) { return read_enum(reader, names); };
  EXPECT_EQ(read_as_text("\"Info\"", read),
            "unknown variant `Info`, expected one of `info`, `note`, `tip`, `success`, `warning` at line 1 column 6");
}

TEST(DescribeString, EscapesLikeTheMessagesShowStrings) {
  EXPECT_EQ(describe_string("a\"b\\c"), R"(string "a\"b\\c")");
  EXPECT_EQ(describe_string(std::string("\t\r\n\0", 4)), R"(string "\t\r\n\0")");
  EXPECT_EQ(describe_string("\x1B"), R"(string "\u{1b}")");
  EXPECT_EQ(describe_string("a\xC2\xA0" "b"), R"(string "a\u{a0}b")");
  EXPECT_EQ(describe_string("\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD"), "string \"\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\"");
}

// Values print with the shortest digits that read back to the same double, with .0 after whole
// numbers in fixed layout. In these cases fixed layout runs from 0.00001 up to 1e15, while 1e16
// and 1e-6 switch to exponent form with no plus sign or leading zeros.
TEST(FormatFloat, UsesTheShortestRoundTripWithAFixedOrExponentLayout) {
  const std::pair<double, const char*> cases[] = {
      {12.0, "12.0"},     {100.0, "100.0"},  {-0.0, "-0.0"},   {0.0, "0.0"},        {0.1, "0.1"},
      {1.5, "1.5"},       {1e15, "1000000000000000.0"},        {1e16, "1e16"},      {1.5e300, "1.5e300"},
      {0.00001, "0.00001"}, {1e-6, "1e-6"}, {-2.5e-10, "-2.5e-10"}, {123.456, "123.456"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(format_float(value), expected) << expected;
}

}  // namespace
}  // namespace orvane::records
