// Every command that takes a path, given a text with U+0000 inside. The
// system call would see only the part before the NUL and so reach another
// file; each command must answer as it does for a path that does not exist,
// and change nothing.

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "persistence/database_setup.h"
#include "plugins/plugin_manager.h"
#include "test_support.h"
#include "themes/theme_store.h"
#include "workspace/workspace_state.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using nlohmann::json;
using testing::CapturedAnswer;
using testing::make_call;
using testing::TempDir;

constexpr const char* kTheme = testing::kOceanThemeJson;
constexpr const char* kPlugin = testing::kNotesPluginJson;

struct PathCase {
  const char* name;
  const char* command;
  const char* key;
  // The text before the NUL names a real file or folder of the fixture.
  std::string (*path)(const TempDir& files);
  const char* code;
  const char* message;
};

class PathArguments : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    auto database = persistence::open_database(data_.path());
    ASSERT_TRUE(database) << database.error();
    states_.manage(std::move(*database));
    states_.manage(std::make_unique<WorkspaceState>());
    auto manager = create_plugin_manager(data_.path() / "plugins");
    ASSERT_TRUE(manager);
    states_.manage(std::move(manager).value());
    auto store = create_theme_store(data_.path() / "themes");
    ASSERT_TRUE(store);
    states_.manage(std::make_unique<ThemeStore>(*store));

    files_.write("notes/a.md", "# A");
    files_.write("notes/a.md.txt", "not a note");
    files_.write("theme.json", kTheme);
    files_.write("plugin.json", kPlugin);
    ASSERT_TRUE(call("open_workspace", {{"path", (files_.path() / "notes").string()}}).ok);
  }

  CapturedAnswer call(const std::string& command, json payload) {
    std::optional<CapturedAnswer> answer;
    auto invoke = make_call(command, Payload(std::move(payload)), answer);
    EXPECT_TRUE(dispatch_command(invoke, states_));
    return answer.value_or(CapturedAnswer{});
  }

  TempDir data_;
  TempDir files_;
  StateRegistry states_;
};

TEST_P(PathArguments, ANulMakesThePathOneThatDoesNotExist) {
  const PathCase& c = GetParam();
  const auto answer = call(c.command, {{c.key, c.path(files_)}});
  EXPECT_FALSE(answer.ok) << answer.envelope;
  EXPECT_EQ(answer.value, (json{{"code", c.code}, {"message", c.message}}));
  EXPECT_EQ(call("list_custom_themes", json::object()).envelope, R"({"ok":true,"value":[]})");
  EXPECT_EQ(call("list_plugins", json::object()).envelope, R"({"ok":true,"value":[]})");
}

INSTANTIATE_TEST_SUITE_P(
    , PathArguments,
    ::testing::Values(
        PathCase{"OpenWorkspace", "open_workspace", "path",
                 [](const TempDir& files) { return (files.path() / "notes").string() + "\0/elsewhere"s; },
                 "WORKSPACE_NOT_FOUND", "无法访问所选工作区"},
        PathCase{"ReadMarkdown", "read_markdown", "relativePath", [](const TempDir&) { return "a.md\0.txt"s; },
                 "FILE_NOT_FOUND", "Markdown 文件不存在"},
        PathCase{"InstallTheme", "install_theme", "sourcePath",
                 [](const TempDir& files) { return (files.path() / "theme.json").string() + "\0/no/such/file.txt"s; },
                 "INVALID_THEME", "No such file or directory (os error 2)"},
        PathCase{"InstallPlugin", "install_plugin", "sourcePath",
                 [](const TempDir& files) { return (files.path() / "plugin.json").string() + "\0.txt"s; },
                 "INVALID_PLUGIN", "No such file or directory (os error 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
