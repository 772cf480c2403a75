/*
 * Checks how theme records are read, written and validated. deserialize_theme_definition must stop
 * at the first fault in file order and report it with a line and column. The reader cases
 * therefore build texts with fixed lines and compare the outcome with ocean(), the definition the
 * valid text stands for. The writers are checked for exact pretty and compact layouts, for each
 * appearance name, and for reading back equal. validate_theme_definition is checked for its rules
 * and for the order in which it applies them.
 */
#include "themes/theme_records.h"

#include <gtest/gtest.h>

#include "records/record_reader.h"
#include "themes/theme_validation.h"

namespace orvane {
namespace {

// Seven colours in field order, each holding three numbers unlike any other, so a colour read into
// the wrong field changes the result.
constexpr const char* kTokensLine =
    R"({"canvas": [1, 2, 3], "panel": [4, 5, 6], "surface": [7, 8, 9], "border": [10, 11, 12], )"
    R"("primary": [13, 14, 15], "muted": [16, 17, 18], "foreground": [19, 20, 21]})";

// A theme file whose lines 1 to 5 are fixed, so positions in the cases below
// can be read off the text.
std::string theme_text(const std::string& appearance_line, const std::string& rest) {
  return "{\n  \"schemaVersion\": 1,\n  \"id\": \"ocean\",\n  \"name\": \"Ocean\",\n" + appearance_line + rest;
}

// Line 7 holds the canvas colour given here.
std::string theme_with_canvas(const std::string& canvas) {
  return theme_text("  \"appearance\": \"dark\",\n",
                    "  \"tokens\": {\n    \"canvas\": " + canvas +
                        ",\n    \"panel\": [4, 5, 6], \"surface\": [7, 8, 9], \"border\": [10, 11, 12],"
                        " \"primary\": [13, 14, 15], \"muted\": [16, 17, 18], \"foreground\": [19, 20, 21]\n  }\n}");
}

// The definition kValid stands for; every reader case that should succeed must read back equal to
// it.
ThemeDefinition ocean() {
  ThemeDefinition theme;
  theme.schema_version = 1;
  theme.id = "ocean";
  theme.name = "Ocean";
  // The text may spell this appearance either as "dark" or in object form as {"dark": null}.
  theme.appearance = ThemeAppearance::kDark;
  theme.tokens = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}};
  return theme;
}

// Folds a result into one string: the error text, "ocean" for a match, or "other: " followed by
// the compact form, so a mismatch shows what was read.
std::string read_result(const std::string& bytes) {
  auto theme = deserialize_theme_definition(bytes);
  if (!theme) return theme.error();
  return *theme == ocean() ? "ocean" : "other: " + serialize_theme_definition(*theme);
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::string expected;  // "ocean" when the content reads as ocean()
};

class ThemeReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ThemeReader, ReadsOrFailsAtTheFirstFaultInFileOrder) {
  EXPECT_EQ(read_result(GetParam().bytes), GetParam().expected);
}

const std::string kValid = theme_text("  \"appearance\": \"dark\",\n", "  \"tokens\": " + std::string(kTokensLine) + "\n}");

// Each error names the first fault in file order, at the last character read: in {"id": "a", "id":
// "a"} it is column 16, the second key's closing quote, even though the values are equal. An
// escaped spelling of a key counts as the same key. Unknown and duplicate keys fail before their
// value is read, so garbage after them is never reached. Missing fields are reported at the
// closing brace, in declaration order. A byte-order mark and null values are rejected, while
// trailing white space is accepted. The array form takes its fields by position.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeReader,
    ::testing::Values(
        ReaderCase{"Valid", kValid, "ocean"},
        ReaderCase{"TrailingWhiteSpace", kValid + " \r\n\t\n", "ocean"},
        ReaderCase{"ByteOrderMark", "\xEF\xBB\xBF" + kValid, "expected value at line 1 column 1"},
        ReaderCase{"SecondObject", kValid + "\n{}", "trailing characters at line 8 column 1"},
        ReaderCase{"TrailingLetter", kValid + " x", "trailing characters at line 7 column 3"},
        ReaderCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        ReaderCase{"UnknownBeforeMissing",
                   "{\n  \"schemaVersion\": 1,\n  \"id\": \"ocean\",\n  \"accent\": [1, 2, 3],\n  \"name\": \"Ocean\"\n}",
                   "unknown field `accent`, expected one of `schemaVersion`, `id`, `name`, `appearance`, `tokens` at "
                   "line 4 column 10"},
        ReaderCase{"UnknownKeyPositionSkipsWhiteSpace", "{\"accent\"  : 1}",
                   "unknown field `accent`, expected one of `schemaVersion`, `id`, `name`, `appearance`, `tokens` at "
                   "line 1 column 11"},
        ReaderCase{"DuplicateWithEqualValues", R"({"id": "a", "id": "a"})", "duplicate field `id` at line 1 column 16"},
        ReaderCase{"UnknownKeyStopsBeforeItsValue", "{\"accent\": @@@ [[[[",
                   "unknown field `accent`, expected one of `schemaVersion`, `id`, `name`, `appearance`, `tokens` at "
                   "line 1 column 9"},
        ReaderCase{"DuplicateStopsBeforeItsValue", R"({"id": "a", "id": @@@)", "duplicate field `id` at line 1 column 16"},
        ReaderCase{"DuplicateThroughEscape", R"({"\u0069d": "a", "id": "b"})",
                   "duplicate field `id` at line 1 column 21"},
        ReaderCase{"MissingNameBeforeAppearance",
                   "{\n  \"schemaVersion\": 1,\n  \"id\": \"ocean\",\n  \"tokens\": " + std::string(kTokensLine) + "\n}",
                   "missing field `name` at line 5 column 1"},
        ReaderCase{"NullIsNotAbsent", theme_text("  \"appearance\": null,\n", ""),
                   "expected value at line 5 column 17"},
        ReaderCase{"AppearanceCapital", theme_text("  \"appearance\": \"Dark\",\n", ""),
                   "unknown variant `Dark`, expected `light` or `dark` at line 5 column 22"},
        ReaderCase{"AppearanceObject",
                   theme_text("  \"appearance\": {\"dark\": null},\n", "  \"tokens\": " + std::string(kTokensLine) + "\n}"),
                   "ocean"},
        ReaderCase{"AppearanceObjectTrailingComma", theme_text("  \"appearance\": {\"dark\": null,},\n", ""),
                   "trailing comma at line 5 column 31"},
        ReaderCase{"AppearanceObjectIntegerKey", theme_text("  \"appearance\": {1: null},\n", ""),
                   "key must be a string at line 5 column 18"},
        ReaderCase{"ComponentBeyond64Bits", theme_with_canvas("[99999999999999999999, 2, 3]"),
                   "invalid value: integer `99999999999999999999`, expected u8 at line 7 column 35"},
        ReaderCase{"ComponentBelow64Bits", theme_with_canvas("[-99999999999999999999, 2, 3]"),
                   "invalid value: integer `-99999999999999999999`, expected u8 at line 7 column 36"},
        ReaderCase{"NameWithLoneTrailingSurrogate", "{\"name\": \"\\udc00\"}",
                   "lone trailing surrogate in hex escape at line 1 column 16"},
        ReaderCase{"AppearanceObjectNotNull", theme_text("  \"appearance\": {\"dark\": 1},\n", ""),
                   "invalid type: integer `1`, expected unit at line 5 column 26"},
        ReaderCase{"FourComponents", theme_with_canvas("[1, 2, 3, 4]"), "trailing characters at line 7 column 25"},
        ReaderCase{"TwoComponents", theme_with_canvas("[1, 2]"),
                   "invalid length 2, expected an array of length 3 at line 7 column 20"},
        ReaderCase{"Component256", theme_with_canvas("[256, 2, 3]"),
                   "invalid value: integer `256`, expected u8 at line 7 column 18"},
        ReaderCase{"ComponentMinusOne", theme_with_canvas("[-1, 2, 3]"),
                   "invalid value: integer `-1`, expected u8 at line 7 column 17"},
        ReaderCase{"ComponentFloat", theme_with_canvas("[12.0, 2, 3]"),
                   "invalid type: floating point `12.0`, expected u8 at line 7 column 19"},
        ReaderCase{"ComponentString", theme_with_canvas("[\"12\", 2, 3]"),
                   "invalid type: string \"12\", expected u8 at line 7 column 19"},
        ReaderCase{"ColorObject", theme_with_canvas("{\"r\": 1}"),
                   "invalid type: map, expected an array of length 3 at line 7 column 14"},
        ReaderCase{"MissingTokenAtTokensBrace",
                   theme_text("  \"appearance\": \"dark\",\n",
                              "  \"tokens\": {\"canvas\": [1, 2, 3]\n  },\n  \"tokens\": 1\n}"),
                   "missing field `panel` at line 7 column 3"},
        ReaderCase{"UnknownToken", theme_with_canvas("[1, 2, 3], \"accent\": [0, 0, 0]"),
                   "unknown field `accent`, expected one of `canvas`, `panel`, `surface`, `border`, `primary`, "
                   "`muted`, `foreground` at line 7 column 33"},
        ReaderCase{"RawTabInName", "{\n  \"schemaVersion\": 1,\n  \"id\": \"ocean\",\n  \"name\": \"Oc\tean\"\n}",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 4 column 14"},
        ReaderCase{"TrailingCommaInObject", R"({"id": "a",})", "trailing comma at line 1 column 12"},
        ReaderCase{"KeyNotAString", "{id: 1}", "key must be a string at line 1 column 2"},
        ReaderCase{"MissingColon", R"({"id" "a"})", "expected `:` at line 1 column 7"},
        ReaderCase{"MissingComma", R"({"id": "a" "name": "b"})", "expected `,` or `}` at line 1 column 12"},
        ReaderCase{"Unclosed", R"({"id": "a")", "EOF while parsing an object at line 1 column 10"},
        ReaderCase{"NonAsciiOutsideString", "{\xC3\xA9}", "key must be a string at line 1 column 2"},
        ReaderCase{"String", "\"x\"", "invalid type: string \"x\", expected struct ThemeDefinition at line 1 column 3"},
        ReaderCase{"Null", "null", "invalid type: null, expected struct ThemeDefinition at line 1 column 4"},
        ReaderCase{"SchemaVersionString", R"({"schemaVersion": "1"})",
                   "invalid type: string \"1\", expected u8 at line 1 column 21"},
        ReaderCase{"ArrayForm", R"([1, "ocean", "Ocean", "dark", )" + std::string(kTokensLine) + "]", "ocean"},
        ReaderCase{"ArrayFormWithArrayTokens",
                   R"([1, "ocean", "Ocean", {"dark": null}, [[1, 2, 3], [4, 5, 6], [7, 8, 9], [10, 11, 12], )"
                   R"([13, 14, 15], [16, 17, 18], [19, 20, 21]]])",
                   "ocean"},
        ReaderCase{"ArrayFormShort", R"([1, "ocean", "Ocean", "dark"])",
                   "invalid length 4, expected struct ThemeDefinition with 5 elements at line 1 column 29"},
        ReaderCase{"ArrayFormEmpty", "[]",
                   "invalid length 0, expected struct ThemeDefinition with 5 elements at line 1 column 2"},
        ReaderCase{"ArrayFormExtra", R"([1, "ocean", "Ocean", "dark", )" + std::string(kTokensLine) + ", 6]",
                   "trailing characters at line 1 column 196"},
        ReaderCase{"ShortTokensArray", R"([1, "ocean", "Ocean", "dark", [[1, 2, 3]]])",
                   "invalid length 1, expected struct ThemeTokens with 7 elements at line 1 column 41"}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The pretty form indents by two spaces and gives each colour component its own line. Five header
// lines, the tokens line, 35 lines for seven colours and two closing braces make 43 lines, joined
// by 42 line feeds with none after the last.
TEST(ThemeWriter, WritesTheFortyThreeLineFileLayout) {
  const std::string expected =
      "{\n"
      "  \"schemaVersion\": 1,\n"
      "  \"id\": \"ocean\",\n"
      "  \"name\": \"Ocean\",\n"
      "  \"appearance\": \"dark\",\n"
      "  \"tokens\": {\n"
      "    \"canvas\": [\n      1,\n      2,\n      3\n    ],\n"
      "    \"panel\": [\n      4,\n      5,\n      6\n    ],\n"
      "    \"surface\": [\n      7,\n      8,\n      9\n    ],\n"
      "    \"border\": [\n      10,\n      11,\n      12\n    ],\n"
      "    \"primary\": [\n      13,\n      14,\n      15\n    ],\n"
      "    \"muted\": [\n      16,\n      17,\n      18\n    ],\n"
      "    \"foreground\": [\n      19,\n      20,\n      21\n    ]\n"
      "  }\n"
      "}";
  const std::string written = serialize_theme_definition_pretty(ocean());
  EXPECT_EQ(written, expected);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 42);
}

TEST(ThemeWriter, CompactFormHasNoWhiteSpaceAndEscapesTexts) {
  ThemeDefinition theme = ocean();
  // The name mixes a tab, quotes, a control byte, 0x7F and a non-ASCII sequence.
  theme.name = "Tab\there \"quoted\" \x01 \x7F \xC3\xA9";
  // Only the tab, the quotes and the control byte are escaped; 0x7F and the non-ASCII bytes are
  // written as they are.
  EXPECT_EQ(serialize_theme_definition(theme),
            R"({"schemaVersion":1,"id":"ocean","name":"Tab\there \"quoted\" \u0001 )"
            "\x7F \xC3\xA9"
            R"(","appearance":"dark","tokens":{"canvas":[1,2,3],"panel":[4,5,6],"surface":[7,8,9],)"
            R"("border":[10,11,12],"primary":[13,14,15],"muted":[16,17,18],"foreground":[19,20,21]}})");
  EXPECT_EQ(serialize_theme_appearance(ThemeAppearance::kLight), "\"light\"");
  // Tokens written on their own start the indentation at their own brace, so their members get two
  // spaces.
  EXPECT_TRUE(serialize_theme_tokens_pretty(theme.tokens).starts_with("{\n  \"canvas\": [\n    1,\n    2,"));
}

TEST(ThemeWriter, EachAppearanceReadsAndWritesByItsOwnName) {
  for (const auto& [appearance, name] : {std::pair{ThemeAppearance::kLight, "light"},
                                         std::pair{ThemeAppearance::kDark, "dark"}}) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    EXPECT_EQ(serialize_theme_appearance(appearance), quoted);
    EXPECT_EQ(serialize_theme_appearance_pretty(appearance), quoted);
    // read_whole reads the quoted name on its own as an appearance, and each writer produces the
    // same quoted text.
    auto read = records::read_whole<ThemeAppearance>(quoted, deserialize_theme_appearance);
    ASSERT_TRUE(read) << name << ": " << read.error();
    EXPECT_EQ(*read, appearance) << name;
  }
}

TEST(ThemeWriter, WrittenBytesReadBackEqual) {
  ThemeDefinition theme = ocean();
  // The name covers every short escape, a control byte, a slash, and three- and four-byte
  // sequences, so both writers' escaping must read back exactly.
  theme.name = "  \b\f\n\r\t\x1F\"\\/ \xE4\xB8\xAD\xF0\x9F\x98\x80 ";
  auto pretty = deserialize_theme_definition(serialize_theme_definition_pretty(theme));
  ASSERT_TRUE(pretty) << pretty.error();
  EXPECT_EQ(*pretty, theme);
  auto compact = deserialize_theme_definition(serialize_theme_definition(theme));
  ASSERT_TRUE(compact) << compact.error();
  EXPECT_EQ(*compact, theme);
}

struct ValidationCase {
  const char* name;
  std::uint8_t schema_version;
  std::string id;
  std::string theme_name;
  std::optional<std::string> expected;
};

class ThemeValidation : public ::testing::TestWithParam<ValidationCase> {};

// A case that breaks several rules expects the message of the first rule checked, which fixes the
// order as schema, then id, then name.
TEST_P(ThemeValidation, ChecksSchemaThenIdThenName) {
  ThemeDefinition theme = ocean();
  theme.schema_version = GetParam().schema_version;
  theme.id = GetParam().id;
  theme.name = GetParam().theme_name;
  EXPECT_EQ(validate_theme_definition(theme), GetParam().expected);
}

// Builds count copies of unit, for the length-limit cases.
std::string repeat(const std::string& unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Copies of the validation messages, so the cases compare the exact text.
const std::string kSchema(kUnsupportedThemeSchema);
const std::string kId(kInvalidThemeId);
const std::string kName(kInvalidThemeName);

// Ids of lowercase letters, digits and hyphens pass up to 48 characters. An id of 49 characters
// fails, as do an empty id and ids with capitals, an underscore, a space, non-ASCII bytes or
// "../x". The reserved prefix is refused only at the start and only when a hyphen follows it. For
// names, 64 three-byte characters (192 bytes) pass and 65 fail, so the limit counts characters. 64
// letters between two spaces and a tab also pass, so surrounding white space is trimmed first.
// Spaces only, tab-and-break texts and the empty name fail, while a lone NUL passes. Schema
// versions other than 1 fail.
INSTANTIATE_TEST_SUITE_P(
    Rules, ThemeValidation,
    ::testing::Values(
        ValidationCase{"Valid", 1, "ocean", "Ocean", std::nullopt},
        ValidationCase{"Schema2", 2, "ocean", "Ocean", kSchema},
        ValidationCase{"Schema0", 0, "ocean", "Ocean", kSchema},
        ValidationCase{"SchemaBeforeId", 2, "Bad Id", "Ocean", kSchema},
        ValidationCase{"IdBeforeName", 1, "Bad", "", kId},
        ValidationCase{"ReservedPrefix", 1, "orvane-ocean", "Ocean", kId},
        ValidationCase{"PrefixWithoutHyphen", 1, "orvaneocean", "Ocean", std::nullopt},
        ValidationCase{"PrefixAtEnd", 1, "ocean-orvane-", "Ocean", std::nullopt},
        ValidationCase{"SingleHyphen", 1, "-", "Ocean", std::nullopt},
        ValidationCase{"SingleDigit", 1, "7", "Ocean", std::nullopt},
        ValidationCase{"Id48", 1, repeat("a", 48), "Ocean", std::nullopt},
        ValidationCase{"Id49", 1, repeat("a", 49), "Ocean", kId},
        ValidationCase{"EmptyId", 1, "", "Ocean", kId},
        ValidationCase{"CapitalInId", 1, "Ocean", "Ocean", kId},
        ValidationCase{"UnderscoreInId", 1, "o_cean", "Ocean", kId},
        ValidationCase{"SpaceInId", 1, "o cean", "Ocean", kId},
        ValidationCase{"NonAsciiInId", 1, "oc\xC3\xA9" "an", "Ocean", kId},
        ValidationCase{"PathInId", 1, "../x", "Ocean", kId},
        ValidationCase{"SpacesAroundName", 1, "ocean", "  Ocean  ", std::nullopt},
        ValidationCase{"Name64Chinese", 1, "ocean", repeat("\xE4\xB8\xAD", 64), std::nullopt},
        ValidationCase{"Name65Chinese", 1, "ocean", repeat("\xE4\xB8\xAD", 65), kName},
        ValidationCase{"Name64WithSpaces", 1, "ocean", "  " + repeat("x", 64) + "\t", std::nullopt},
        ValidationCase{"SpacesOnly", 1, "ocean", "   ", kName},
        ValidationCase{"TabsAndBreaks", 1, "ocean", "\t\n\r\xE3\x80\x80", kName},
        ValidationCase{"NulAlone", 1, "ocean", std::string(1, '\0'), std::nullopt},
        ValidationCase{"EmptyName", 1, "ocean", "", kName}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
