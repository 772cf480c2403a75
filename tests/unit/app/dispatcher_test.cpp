/*
 * Tests the command dispatcher and the argument reading of CommandCall. A probe command,
 * read_all_kinds, reads one argument of each kind plus a managed state and echoes them as JSON. A
 * table of payloads can then check which values are accepted, and the exact rejection text for the
 * others. run_reader wraps a payload in a call named probe and returns whatever answer was
 * captured. Further tests check that health_check answers true for any payload, that names
 * matching no row are neither handled nor answered, and that each row of the command table is
 * found by its own name.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::CapturedAnswer;
using testing::make_call;

// Registered as the managed state; its value 7 appears as "state" in every accepted result.
struct SomeState {
  int value = 7;
};

// A command row used only here, to reach every argument kind through the
// same machinery the real rows use.
struct ReadResult {
  std::string text;
  bool flag = false;
  std::optional<std::string> optional_text;
  std::optional<std::uint8_t> depth;
  std::optional<std::uint64_t> limit;
};

// Returns the answer captured for the probe call, or nothing when the reader left none.
std::optional<CapturedAnswer> run_reader(const Payload& payload, void (*reader)(CommandCall&),
                                         StateRegistry& states) {
  std::optional<CapturedAnswer> answer;
  auto call = make_call("probe", payload, answer);
  // Pairs the raw call with the registry that call.state looks up managed states in.
  CommandCall command(call, states);
  reader(command);
  return answer;
}

// Every read is attempted even after one fails, but only the first failure is reported, as the
// first_failure_only case shows.
void read_all_kinds(CommandCall& call) {
  ReadResult r;
  r.text = call.text("text");
  r.flag = call.boolean("flag");
  r.optional_text = call.optional_text("optionalText");
  r.depth = call.optional_u8("depth");
  r.limit = call.optional_u64("limit");
  auto* state = call.state<SomeState>("state");
  // Checked before the state is used: after a rejection the pointer need not name a state, as in
  // MissingStateNamesTheParameter where none is managed.
  if (call.rejected()) return;
  JsonWriter out;
  out.begin_object();
  write_member(out, "text", r.text);
  write_member(out, "flag", r.flag);
  write_member(out, "optionalText", r.optional_text);
  // depth is widened to a 64-bit optional so it is written through the same overload as limit; the
  // expected results show it as a plain number, 255 or 0.
  write_member(out, "depth", r.depth ? std::optional<std::uint64_t>(*r.depth) : std::nullopt);
  write_member(out, "limit", r.limit);
  write_member(out, "state", state->value);
  out.end_object();
  call.resolve_json(out.text());
}

struct ArgumentCase {
  const char* name;
  // "<bytes>" selects a two-byte binary payload instead of JSON text.
  std::string payload;  // JSON text, or "<bytes>"
  bool accepted;
  std::string expected;  // the result JSON, or the rejection text
};

class ArgumentKinds : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentKinds, AcceptOrRejectWithTheirTexts) {
  const ArgumentCase& c = GetParam();
  StateRegistry states;
  states.manage(std::make_unique<SomeState>());
  Payload payload = c.payload == "<bytes>" ? Payload(std::vector<std::uint8_t>{1, 2})
                                           : Payload(json::parse(c.payload));
  auto answer = run_reader(payload, read_all_kinds, states);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->ok, c.accepted) << answer->envelope;
  if (c.accepted) {
    EXPECT_EQ(answer->value.dump(), json::parse(c.expected).dump());
  } else {
    ASSERT_TRUE(answer->value.is_string()) << answer->envelope;
    EXPECT_EQ(answer->value.get<std::string>(), c.expected);
  }
}

// The two required arguments, spliced into the cases that exercise the optional ones.
const std::string kBase = R"("text":"t","flag":true)";

// Each rejection names the argument that failed. u8 accepts 0 through 255 and u64 up to
// 18446744073709551615. A number written with a fraction or exponent is floating point even when
// its value is whole, so 2.0 and 1e1 are rejected. 2^64 no longer fits an integer and is parsed as
// a double, shown as 1.84467e+19. Array and string payloads are not objects, so the first required
// key is reported missing.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentKinds,
    ::testing::Values(
        ArgumentCase{"all_given", "{" + kBase + R"(,"optionalText":"o","depth":255,"limit":18446744073709551615})", true,
                     R"({"text":"t","flag":true,"optionalText":"o","depth":255,"limit":18446744073709551615,"state":7})"},
        ArgumentCase{"optionals_missing", "{" + kBase + "}", true,
                     R"({"text":"t","flag":true,"optionalText":null,"depth":null,"limit":null,"state":7})"},
        ArgumentCase{"optionals_null", "{" + kBase + R"(,"optionalText":null,"depth":null,"limit":null})", true,
                     R"({"text":"t","flag":true,"optionalText":null,"depth":null,"limit":null,"state":7})"},
        ArgumentCase{"extra_keys_ignored", "{" + kBase + R"(,"extra":1,"Text":2})", true,
                     R"({"text":"t","flag":true,"optionalText":null,"depth":null,"limit":null,"state":7})"},
        ArgumentCase{"empty_text_and_zero", R"({"text":"","flag":false,"depth":0,"limit":0})", true,
                     R"({"text":"","flag":false,"optionalText":null,"depth":0,"limit":0,"state":7})"},
        ArgumentCase{"text_missing", "{}", false,
                     "invalid args `text` for command `probe`: command probe missing required key text"},
        ArgumentCase{"text_null", R"({"text":null})", false,
                     "invalid args `text` for command `probe`: invalid type: null, expected a string"},
        ArgumentCase{"text_number", R"({"text":5})", false,
                     "invalid args `text` for command `probe`: invalid type: integer `5`, expected a string"},
        ArgumentCase{"key_case_sensitive", R"({"Text":"t"})", false,
                     "invalid args `text` for command `probe`: command probe missing required key text"},
        ArgumentCase{"flag_string", R"({"text":"t","flag":"true"})", false,
                     "invalid args `flag` for command `probe`: invalid type: string \"true\", expected a boolean"},
        ArgumentCase{"flag_one", R"({"text":"t","flag":1})", false,
                     "invalid args `flag` for command `probe`: invalid type: integer `1`, expected a boolean"},
        ArgumentCase{"flag_null", R"({"text":"t","flag":null})", false,
                     "invalid args `flag` for command `probe`: invalid type: null, expected a boolean"},
        ArgumentCase{"optional_text_number", "{" + kBase + R"(,"optionalText":1})", false,
                     "invalid args `optionalText` for command `probe`: invalid type: integer `1`, expected a string"},
        ArgumentCase{"depth_256", "{" + kBase + R"(,"depth":256})", false,
                     "invalid args `depth` for command `probe`: invalid value: integer `256`, expected u8"},
        ArgumentCase{"depth_negative", "{" + kBase + R"(,"depth":-1})", false,
                     "invalid args `depth` for command `probe`: invalid value: integer `-1`, expected u8"},
        ArgumentCase{"depth_fraction", "{" + kBase + R"(,"depth":1.5})", false,
                     "invalid args `depth` for command `probe`: invalid type: floating point `1.5`, expected u8"},
        ArgumentCase{"depth_two_point_zero", "{" + kBase + R"(,"depth":2.0})", false,
                     "invalid args `depth` for command `probe`: invalid type: floating point `2`, expected u8"},
        ArgumentCase{"depth_exponent", "{" + kBase + R"(,"depth":1e1})", false,
                     "invalid args `depth` for command `probe`: invalid type: floating point `10`, expected u8"},
        ArgumentCase{"depth_string", "{" + kBase + R"(,"depth":"2"})", false,
                     "invalid args `depth` for command `probe`: invalid type: string \"2\", expected u8"},
        ArgumentCase{"limit_negative", "{" + kBase + R"(,"limit":-1})", false,
                     "invalid args `limit` for command `probe`: invalid value: integer `-1`, expected u64"},
        ArgumentCase{"limit_above_range", "{" + kBase + R"(,"limit":18446744073709551616})", false,
                     "invalid args `limit` for command `probe`: invalid type: floating point `1.84467e+19`, expected u64"},
        ArgumentCase{"limit_fraction", "{" + kBase + R"(,"limit":1.5})", false,
                     "invalid args `limit` for command `probe`: invalid type: floating point `1.5`, expected u64"},
        ArgumentCase{"array_payload", R"([1,2])", false,
                     "invalid args `text` for command `probe`: command probe missing required key text"},
        ArgumentCase{"string_payload", R"("text")", false,
                     "invalid args `text` for command `probe`: command probe missing required key text"},
        ArgumentCase{"bytes_payload", "<bytes>", false,
                     "invalid args `text` for command `probe`: command probe expected a value for key text but the IPC "
                     "call used a bytes payload"},
        // Only the first failure is reported.
        ArgumentCase{"first_failure_only", R"({"flag":"x","depth":999})", false,
                     "invalid args `text` for command `probe`: command probe missing required key text"}),
    [](const auto& info) { return std::string(info.param.name); });

// Even an optional argument rejects a bytes payload instead of treating the key as absent.
TEST(ArgumentReading, OptionalArgumentsRejectBytesPayload) {
  StateRegistry states;
  auto answer = run_reader(Payload(std::vector<std::uint8_t>{}),
                           [](CommandCall& call) {
                             (void)call.optional_u64("limit");
                             // Resolves only when reading did not already reject, so the call gets
                             // a single answer.
                             if (!call.rejected()) call.resolve_json("null");
                           },
                           states);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value.get<std::string>(),
            "invalid args `limit` for command `probe`: command probe expected a value for key limit but the IPC call "
            "used a bytes payload");
}

// No state is managed, so the text and flag are read and the failure comes at the state. The
// message prefix names both the field and the command.
TEST(ArgumentReading, MissingStateNamesTheParameter) {
  StateRegistry states;
  auto answer = run_reader(json::parse(R"({"text":"t","flag":true})"), read_all_kinds, states);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  const auto text = answer->value.get<std::string>();
  EXPECT_EQ(text.rfind("state not managed for field `state` on command `probe`", 0), 0u) << text;
}

// Object, array, null and bytes payloads are all answered true; a fresh registry for each payload
// keeps the runs apart.
TEST(Dispatcher, HealthCheckAnswersTrueWhateverThePayload) {
  for (Payload payload : {Payload(json::object()), Payload(json::parse("[1]")), Payload(json(nullptr)),
                          Payload(std::vector<std::uint8_t>{9})}) {
    std::optional<CapturedAnswer> answer;
    StateRegistry states;
    auto call = make_call("health_check", payload, answer);
    EXPECT_TRUE(dispatch_command(call, states));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, json(true));
  }
}

// Near misses of real names differing in case, spacing or length, the empty name and a name longer
// than any row must make dispatch_command return false and leave the responder unanswered.
TEST(Dispatcher, UnknownNamesAreNotHandledOrAnswered) {
  for (std::string name : {"Health_check", " health_check", "healthcheck", "health_check ", "", "x",
                           "health_check_but_longer_than_anything", "open_workspace_", "listplugins!"}) {
    std::optional<CapturedAnswer> answer;
    StateRegistry states;
    auto call = make_call(name, json::object(), answer);
    EXPECT_FALSE(dispatch_command(call, states)) << name;
    EXPECT_FALSE(call.responder.answered()) << name;
    EXPECT_FALSE(answer) << name;
  }
}

// find_command must return the table's own row, not an equal copy; the length bounds of 12 to 23
// characters must hold for each row name.
TEST(Dispatcher, EveryRowIsFoundByItsExactName) {
  for (const CommandRow& row : command_table()) {
    EXPECT_EQ(find_command(row.name), &row) << row.name;
    EXPECT_LE(row.name.size(), 23u);
    EXPECT_GE(row.name.size(), 12u);
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A json built in code from the literal 3 is stored as a signed integer, whereas the parser stores
// non-negative numbers as unsigned. The ASSERT confirms that premise, and the reader must accept
// the value either way.
TEST(ArgumentReading, IntegersBuiltInProgramsCountByValueNotByStorage) {
  StateRegistry states;
  states.manage(std::make_unique<SomeState>());
  nlohmann::json payload = {{"text", "t"}, {"flag", true}, {"depth", 3}, {"limit", 4}};
  ASSERT_TRUE(payload["depth"].is_number_integer() && !payload["depth"].is_number_unsigned());
  auto answer = run_reader(payload, read_all_kinds, states);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->envelope;
  EXPECT_EQ(answer->value["depth"], 3);
  EXPECT_EQ(answer->value["limit"], 4);
}

}  // namespace
}  // namespace orvane
