/*
 * Tests the JSON text writer in three parts. A parameter table runs append_json_string over single
 * strings to check which bytes are escaped, kept or replaced. JsonWriter with write_member builds
 * one compact object. serialize_app_error turns an AppError into its two-key record.
 */
#include "core/json_writer.h"

#include <gtest/gtest.h>

#include "core/app_error.h"

namespace orvane {
namespace {

// The raw input bytes and the complete output expected for them, surrounding quotes included.
struct EscapeCase {
  std::string input;
  std::string expected;
};

class JsonStringEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringEscaping, EscapesOnlyQuotesBackslashAndControls) {
  std::string out;
  // out starts empty, so after the call it holds exactly the one quoted string the call appended.
  append_json_string(out, GetParam().input);
  EXPECT_EQ(out, GetParam().expected);
}

// The table covers the escapes that are kept, the characters left as they are (slash, DEL,
// multi-byte UTF-8, a four-byte emoji) and ill-formed byte runs. The std::string(…, 3) constructor
// is needed for the control case, because a plain literal would end the string at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringEscaping,
    ::testing::Values(EscapeCase{"plain", "\"plain\""}, EscapeCase{"a\"b\\c", "\"a\\\"b\\\\c\""},
                      EscapeCase{"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
                      EscapeCase{std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
                      EscapeCase{"/ and \x7f stay", "\"/ and \x7f stay\""},
                      EscapeCase{"尚未打开工作区", "\"尚未打开工作区\""},
                      EscapeCase{"emoji \xF0\x9F\x98\x80", "\"emoji \xF0\x9F\x98\x80\""},
                      // Invalid UTF-8 becomes U+FFFD, one per ill-formed subsequence.
                      EscapeCase{"bad \xFF\xFE end", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\""},
                      EscapeCase{"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
                      EscapeCase{"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      EscapeCase{"cut \xE4\xB8", "\"cut \xEF\xBF\xBD\""},
                      EscapeCase{"cut \xE4\xB8 then a", "\"cut \xEF\xBF\xBD then a\""}));

// Members come out in call order, not key order, so "b" precedes "a". An empty optional writes
// null, an empty vector writes [], and the largest uint64 is written as its full digits rather
// than as a double.
TEST(JsonWriter, WritesRecordsCompactlyInOrder) {
  JsonWriter out;
  out.begin_object();
  write_member(out, "b", std::string("x"));
  write_member(out, "a", std::optional<std::int64_t>{});
  write_member(out, "list", std::vector<std::int64_t>{1, -2});
  write_member(out, "empty", std::vector<std::string>{});
  write_member(out, "big", std::numeric_limits<std::uint64_t>::max());
  write_member(out, "flag", true);
  out.end_object();
  EXPECT_EQ(out.text(), R"({"b":"x","a":null,"list":[1,-2],"empty":[],"big":18446744073709551615,"flag":true})");
}

TEST(AppErrorJson, CodeThenMessage) {
  EXPECT_EQ(serialize_app_error(AppError{error_code::kWorkspaceNotOpen, "尚未打开工作区"}),
            R"({"code":"WORKSPACE_NOT_OPEN","message":"尚未打开工作区"})");
  // The message's quote and newline are escaped by the same rule as any string, and code is always
  // written before message.
  EXPECT_EQ(serialize_app_error(AppError{error_code::kDatabaseError, "near \"x\": syntax error\nline 2"}),
            R"({"code":"DATABASE_ERROR","message":"near \"x\": syntax error\nline 2"})");
}

}  // namespace
}  // namespace orvane
