// The six theme and plugin rows of the command table, driven through the
// dispatcher as the page's calls arrive.

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "plugins/plugin_manager.h"
#include "test_support.h"
#include "themes/theme_store.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::CapturedAnswer;
using testing::make_call;
using testing::TempDir;

// A complete theme whose seven tokens all carry the same colour triple; it is written to a file
// and installed by path.
constexpr const char* kTheme =
    R"({"schemaVersion": 1, "id": "ocean", "name": "Ocean", "appearance": "dark", "tokens": {"canvas": [1, 2, 3], )"
    R"("panel": [1, 2, 3], "surface": [1, 2, 3], "border": [1, 2, 3], "primary": [1, 2, 3], "muted": [1, 2, 3], )"
    R"("foreground": [1, 2, 3]}})";
// A valid plugin manifest contributing one callout, whose icon the install test reads back.
constexpr const char* kPlugin =
    R"({"schemaVersion": 1, "id": "notes", "name": "Notes", "version": "1.0.0", "description": "Notes", )"
    R"("author": "Someone", "contributes": {"callouts": [{"id": "tip", "label": "Tip", "icon": "tip", )"
    R"("color": [16, 185, 129]}]}})";

class ThemePluginCommands : public ::testing::Test {
 protected:
  // Both states are registered before any call, so every command here finds the plugin manager and
  // theme store it asks for; the store is copied out of the Expected into a unique_ptr.
  void SetUp() override {
    auto manager = create_plugin_manager(dir_.path() / "plugins");
    ASSERT_TRUE(manager);
    states_.manage(std::move(manager).value());
    auto store = create_theme_store(dir_.path() / "themes");
    ASSERT_TRUE(store);
    states_.manage(std::make_unique<ThemeStore>(*store));
  }

  // dispatch_command returning true only means the command was routed. The result arrives through
  // the answer captured by make_call, and an empty CapturedAnswer keeps a failed test running.
  CapturedAnswer call(const std::string& command, json payload = json::object()) {
    std::optional<CapturedAnswer> answer;
    auto invoke = make_call(command, Payload(std::move(payload)), answer);
    EXPECT_TRUE(dispatch_command(invoke, states_));
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(CapturedAnswer{});
  }

  TempDir dir_;
  StateRegistry states_;
};

TEST_F(ThemePluginCommands, ThemesInstallAndListAsCompactRecords) {
  auto empty = call("list_custom_themes");
  EXPECT_TRUE(empty.ok);
  // The envelope is compared as exact compact JSON, so key order and spacing matter.
  EXPECT_EQ(empty.envelope, R"({"ok":true,"value":[]})");
  const auto source = dir_.write("picked.txt", kTheme);
  auto installed = call("install_theme", {{"sourcePath", source.string()}});
  ASSERT_TRUE(installed.ok) << installed.envelope;
  EXPECT_EQ(installed.value.at("id"), "ocean");
  EXPECT_EQ(installed.value.at("tokens").at("canvas"), json::parse("[1,2,3]"));
  auto listed = call("list_custom_themes");
  ASSERT_TRUE(listed.ok);
  // Listing returns exactly the record that install returned.
  EXPECT_EQ(listed.value, json::array({installed.value}));
}

TEST_F(ThemePluginCommands, ThemeFailuresUseTheirCodes) {
  auto missing = call("install_theme", {{"sourcePath", (dir_.path() / "none.json").string()}});
  EXPECT_FALSE(missing.ok);
  // A missing source is an INVALID_THEME error, while a missing themes folder at list time is a
  // THEME_ERROR; both carry the OS-style message.
  EXPECT_EQ(missing.value, json({{"code", "INVALID_THEME"}, {"message", "No such file or directory (os error 2)"}}));
  std::filesystem::remove_all(dir_.path() / "themes");
  auto listed = call("list_custom_themes");
  EXPECT_EQ(listed.value, json({{"code", "THEME_ERROR"}, {"message", "No such file or directory (os error 2)"}}));
}

TEST_F(ThemePluginCommands, PluginsInstallToggleAndUninstall) {
  EXPECT_EQ(call("list_plugins").envelope, R"({"ok":true,"value":[]})");
  const auto source = dir_.write("notes.plugin", kPlugin);
  auto installed = call("install_plugin", {{"sourcePath", source.string()}});
  ASSERT_TRUE(installed.ok) << installed.envelope;
  EXPECT_EQ(installed.value.at("enabled"), true);
  EXPECT_EQ(installed.value.at("manifest").at("contributes").at("callouts").at(0).at("icon"), "tip");

  auto disabled = call("set_plugin_enabled", {{"pluginId", "notes"}, {"enabled", false}});
  // set_plugin_enabled and uninstall_plugin answer with a null value on success.
  EXPECT_EQ(disabled.envelope, R"({"ok":true,"value":null})");
  auto listed = call("list_plugins");
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value.at(0).at("enabled"), false);

  EXPECT_EQ(call("uninstall_plugin", {{"pluginId", "notes"}}).envelope, R"({"ok":true,"value":null})");
  EXPECT_EQ(call("list_plugins").value, json::array());
  auto again = call("uninstall_plugin", {{"pluginId", "notes"}});
  // The second uninstall finds no file and reports the OS not-found error under PLUGIN_ERROR.
  EXPECT_EQ(again.value, json({{"code", "PLUGIN_ERROR"}, {"message", "No such file or directory (os error 2)"}}));
}

TEST_F(ThemePluginCommands, PluginFailuresUseTheirCodes) {
  // A JSON array where an object is expected fails as INVALID_PLUGIN, while the reserved id and an
  // unsupported preferences file fail as PLUGIN_ERROR.
  const auto bad = dir_.write("bad.json", "[]");
  EXPECT_EQ(call("install_plugin", {{"sourcePath", bad.string()}}).value,
            json({{"code", "INVALID_PLUGIN"},
                  {"message", "invalid length 0, expected struct PluginManifest with 7 elements at line 1 column 2"}}));
  EXPECT_EQ(call("set_plugin_enabled", {{"pluginId", "preferences"}, {"enabled", true}}).value,
            json({{"code", "PLUGIN_ERROR"}, {"message", "plugin id is reserved"}}));
  // A preferences.json with schemaVersion 2 makes the next listing fail.
  dir_.write("plugins/preferences.json", R"({"schemaVersion": 2})");
  EXPECT_EQ(call("list_plugins").value,
            json({{"code", "PLUGIN_ERROR"}, {"message", "unsupported plugin preferences version"}}));
}

TEST_F(ThemePluginCommands, ArgumentsAreReadBeforeTheCommandRuns) {
  // Argument errors come back as a plain string value, not as a code and message object.
  auto wrong_type = call("set_plugin_enabled", {{"pluginId", "notes"}, {"enabled", "yes"}});
  EXPECT_FALSE(wrong_type.ok);
  EXPECT_TRUE(wrong_type.value.is_string());
  // Here pluginId is missing and enabled has the wrong type, yet only pluginId is named, so
  // argument reading stops at the first failure.
  auto missing_id = call("set_plugin_enabled", {{"enabled", "yes"}});
  ASSERT_TRUE(missing_id.value.is_string());
  EXPECT_NE(missing_id.value.get<std::string>().find("key pluginId"), std::string::npos);
  EXPECT_EQ(missing_id.value.get<std::string>().find("key enabled"), std::string::npos);
  auto no_path = call("install_theme", json::object());
  EXPECT_TRUE(no_path.value.is_string());
}

TEST(ThemePluginCommandStates, AMissingStateIsRejectedByItsParameterName) {
  StateRegistry states;
  std::optional<CapturedAnswer> answer;
  // No state is registered, yet dispatch still answers, with a string that names the missing
  // parameter and the command.
  auto invoke = make_call("list_plugins", Payload(json::object()), answer);
  ASSERT_TRUE(dispatch_command(invoke, states));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->value.is_string());
  EXPECT_TRUE(answer->value.get<std::string>().starts_with(
      "state not managed for field `state` on command `list_plugins`"));
}

}  // namespace
}  // namespace orvane
