/*
 * Checks IpcRouter, which takes a raw bridge message together with the sending window and page
 * URL. It checks the origin and the window's capability, then hands the call either to the
 * program's command handler or to a registered plug-in, and answers through a Responder. The
 * fixture wires a handler that knows only "known" and a "dialog" plug-in that handles only "open".
 * It records what each one received and captures the one envelope each route produces.
 * decode_bridge_message and the once-only answering of Responder are checked on their own.
 */
#include "shell/ipc_router.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvane::shell {
namespace {

using nlohmann::json;
using orvane::testing::CapturedAnswer;

constexpr std::string_view kPage = "orvane://localhost/index.html";

struct RouterFixture : ::testing::Test {
  // The window "main" is granted only plugin:dialog|open; the parametrized table checks other
  // windows, commands and origins against this one grant.
  Capability capability{"main", {"plugin:dialog|open"}};
  StateRegistry states;
  std::vector<std::string> handled;
  std::vector<std::string> plugin_calls;
  // The program handler claims only "known" and resolves it with the JSON text "1"; returning
  // false for anything else leaves the router to answer "not found".
  IpcRouter router{capability, "orvane://localhost",
                   [this](Invoke& call, StateRegistry&) {
                     if (call.command != "known") return false;
                     handled.push_back(call.command);
                     call.responder.resolve_json("1");
                     return true;
                   },
                   states};

  RouterFixture() {
    // The dialog plug-in receives the command after its prefix, "open" here, and records it so
    // that tests can tell whether it ran.
    router.add_plugin("dialog", [this](std::string_view command, Invoke& call) {
      if (command != "open") return false;
      plugin_calls.emplace_back(command);
      call.responder.resolve_json("null");
      return true;
    });
  }

  // The responder's callback parses the envelope and keeps "value" when ok is true, "error"
  // otherwise.
  CapturedAnswer route(std::string_view window, std::string_view url, const std::string& message) {
    std::optional<CapturedAnswer> answer;
    router.route(window, url, message, Responder([&answer](std::string envelope) {
                   auto parsed = json::parse(envelope);
                   answer = CapturedAnswer{parsed["ok"].get<bool>(),
                                           parsed["ok"].get<bool>() ? parsed["value"] : parsed["error"], envelope};
                 }));
    // The answer must arrive before route returns. If none does, a default CapturedAnswer with ok
    // false lets the remaining checks fail instead of throwing.
    EXPECT_TRUE(answer.has_value()) << "every call is answered";
    return answer.value_or(CapturedAnswer{});
  }
};

// "known" passes even though the capability lists only the plug-in command, so the grant governs
// plug-in commands, not program commands.
TEST_F(RouterFixture, RoutesProgramCommandsToTheHandler) {
  auto answer = route("main", kPage, R"({"cmd":"known","args":{}})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(handled, std::vector<std::string>{"known"});
}

TEST_F(RouterFixture, UnknownCommandsAreNotFound) {
  auto answer = route("main", kPage, R"({"cmd":"unknown","args":{}})");
  EXPECT_FALSE(answer.ok);
  // The rejection value is a plain JSON string that names the command.
  EXPECT_EQ(answer.value, json("Command unknown not found"));
}

struct PermissionCase {
  const char* window;
  const char* url;
  const char* command;
  const char* expected_error;  // nullptr: answered by the plug-in
};

class Permissions : public RouterFixture, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(Permissions, OnlyTheGrantedCommandOfTheMainWindowPasses) {
  const auto& c = GetParam();
  auto answer = route(c.window, c.url, json{{"cmd", c.command}, {"args", json::object()}}.dump());
  if (c.expected_error) {
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, json(c.expected_error));
    // A refused call must never reach the plug-in.
    EXPECT_TRUE(plugin_calls.empty());
  } else {
    EXPECT_TRUE(answer.ok) << answer.envelope;
    // A granted call reaches the plug-in exactly once.
    EXPECT_EQ(plugin_calls.size(), 1u);
  }
}

// A fragment on the page URL still passes, so the check is on the origin, not the whole URL. Other
// dialog commands and the shell plug-in are refused for the main window, and another window is
// refused even the granted command. A host that merely begins with the application host is
// refused, as is an outside https page, with the full URL quoted in the error.
INSTANTIATE_TEST_SUITE_P(
    Table, Permissions,
    ::testing::Values(
        PermissionCase{"main", "orvane://localhost/index.html", "plugin:dialog|open", nullptr},
        PermissionCase{"main", "orvane://localhost/index.html#x", "plugin:dialog|open", nullptr},
        PermissionCase{"main", "orvane://localhost/index.html", "plugin:dialog|save",
                       "Command plugin:dialog|save not allowed by ACL"},
        PermissionCase{"main", "orvane://localhost/index.html", "plugin:dialog|message",
                       "Command plugin:dialog|message not allowed by ACL"},
        PermissionCase{"main", "orvane://localhost/index.html", "plugin:shell|open",
                       "Command plugin:shell|open not allowed by ACL"},
        PermissionCase{"other", "orvane://localhost/index.html", "plugin:dialog|open",
                       "Command plugin:dialog|open not allowed by ACL"},
        PermissionCase{"main", "orvane://localhost.evil/index.html", "plugin:dialog|open",
                       "Origin orvane://localhost.evil/index.html is not allowed to call the back end"},
        PermissionCase{"main", "https://example.org/", "plugin:dialog|open",
                       "Origin https://example.org/ is not allowed to call the back end"}));

TEST_F(RouterFixture, ProgramCommandsNeedTheApplicationOrigin) {
  // A file: page is not the application origin, so even a program command is refused before the
  // handler runs.
  auto answer = route("main", "file:///tmp/x.html", R"({"cmd":"known","args":{}})");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(handled.empty());
}

TEST(BridgeMessage, DecodesArgumentsBytesAndDefaults) {
  auto with_args = decode_bridge_message(R"({"cmd":"c","args":{"a":1},"options":null})", Responder{});
  ASSERT_TRUE(with_args);
  // "args" becomes the JSON payload, and an "options" field of null is accepted.
  EXPECT_EQ(std::get<json>(with_args->payload), json::parse(R"({"a":1})"));

  auto with_bytes = decode_bridge_message(R"({"cmd":"c","bytes":"AQID/w=="})", Responder{});
  ASSERT_TRUE(with_bytes);
  // "bytes" is Base64 text decoded into a byte payload.
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(with_bytes->payload), (std::vector<std::uint8_t>{1, 2, 3, 255}));

  auto without = decode_bridge_message(R"({"cmd":"c"})", Responder{});
  ASSERT_TRUE(without);
  // With neither field present, the payload is an empty JSON object.
  EXPECT_EQ(std::get<json>(without->payload), json::object());

  // Refused inputs: empty text, a top-level array, a "cmd" that is not a string or is missing, and
  // "bytes" that is not valid Base64.
  for (const char* bad : {"", "[]", "{\"cmd\":1}", "{\"args\":{}}", "{\"cmd\":\"c\",\"bytes\":\"**\"}"}) {
    EXPECT_FALSE(decode_bridge_message(bad, Responder{})) << bad;
  }
}

TEST(Responder, AnswersExactlyOnceAndNeverLeavesACallPending) {
  std::vector<std::string> envelopes;
  {
    Responder responder([&](std::string envelope) { envelopes.push_back(std::move(envelope)); });
    responder.reject_json(R"({"code":"X","message":"m"})");
    // The second answer is ignored; only the rejection reaches the callback.
    responder.resolve_json("true");
    EXPECT_TRUE(responder.answered());
  }
  {
    // A responder destroyed without answering still sends one envelope, with ok false, so no call
    // is left pending.
    Responder dropped([&](std::string envelope) { envelopes.push_back(std::move(envelope)); });
  }
  ASSERT_EQ(envelopes.size(), 2u);
  // The rejection value is placed unchanged under "error".
  EXPECT_EQ(envelopes[0], R"({"ok":false,"error":{"code":"X","message":"m"}})");
  EXPECT_EQ(json::parse(envelopes[1])["ok"], json(false));
}

}  // namespace
}  // namespace orvane::shell
