// FIFOs, sockets, folders and devices where the theme and plugin commands
// expect their record files: each command answers at once with an error or
// leaves the entry out, and the special file stays where it was. Every call
// runs in a forked child under an alarm, so a call that waits on a FIFO
// fails its case instead of hanging the suite.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "plugins/plugin_manager.h"
#include "test_support.h"
#include "themes/theme_store.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CapturedAnswer;
using testing::make_call;
using testing::TempDir;

constexpr unsigned kSecondsBeforeHang = 20;
constexpr const char* kRefused = "Invalid argument (os error 22)";
constexpr const char* kIsAFolder = "Is a directory (os error 21)";

constexpr const char* kTheme = testing::kOceanThemeJson;
constexpr const char* kPlugin = testing::kNotesPluginJson;

struct SpecialKind {
  const char* name;
  // The text a plugin command gives when preferences.json is of this kind.
  const char* preferences_error;
};

void PrintTo(const SpecialKind& kind, std::ostream* out) { *out << kind.name; }

bool make_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0) return false;
  const bool bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(listener);
  return bound;
}

// Puts a special file of `kind` at `path`. The device is reached through a
// link, as every record file is read with links followed; /dev/zero would
// never run dry if it were read.
bool make_special_file(std::string_view kind, const fs::path& path) {
  std::error_code error;
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0600) == 0;
  if (kind == "socket") return make_socket(path);
  if (kind == "folder") return fs::create_directory(path, error);
  if (kind == "device") {
    fs::create_symlink("/dev/zero", path, error);
    return !error;
  }
  return false;
}

// The entry's type and inode as seen without following a link: equal
// before and after a call when the call neither replaced nor removed it.
std::string entry_identity(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "gone";
  return std::to_string(info.st_mode & S_IFMT) + ":" + std::to_string(info.st_ino);
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

json error_reply(const std::string& code, const std::string& message) {
  return json({{"ok", false}, {"error", {{"code", code}, {"message", message}}}});
}

class SpecialRecordFiles : public ::testing::TestWithParam<SpecialKind> {
 protected:
  void SetUp() override {
    auto manager = create_plugin_manager(plugins());
    ASSERT_TRUE(manager);
    states_.manage(std::move(manager).value());
    auto store = create_theme_store(themes());
    ASSERT_TRUE(store);
    states_.manage(std::make_unique<ThemeStore>(*store));
  }

  fs::path plugins() const { return dir_.path() / "plugins"; }
  fs::path themes() const { return dir_.path() / "themes"; }

  void place(const fs::path& path) { ASSERT_TRUE(make_special_file(GetParam().name, path)) << path; }

  // The call's reply envelope as JSON, or the way its child ended (a child
  // still waiting when the alarm rings ends by signal 14).
  json reply_in_child(const std::string& command, json payload = json::object()) {
    const std::string envelope = testing::run_in_child(
        [] {
          ::alarm(kSecondsBeforeHang);
          return true;
        },
        [&] {
          std::optional<CapturedAnswer> answer;
          auto invoke = make_call(command, Payload(payload), answer);
          if (!dispatch_command(invoke, states_) || !answer) return std::string("no answer");
          return answer->envelope;
        });
    auto parsed = json::parse(envelope, nullptr, false);
    return parsed.is_discarded() ? json(envelope) : parsed;
  }

  TempDir dir_;
  StateRegistry states_;
};

TEST_P(SpecialRecordFiles, PreferencesOfThisKindFailEveryPluginCommandAndStayInPlace) {
  const auto preferences = plugins() / "preferences.json";
  place(preferences);
  dir_.write("plugins/notes.json", kPlugin);
  const auto source = dir_.write("picked/other.json", R"({"schemaVersion": 1, "id": "other", "name": "Other", )"
                                                      R"("version": "1.0.0", "description": "Other", "author": "Someone"})");
  const std::string before = entry_identity(preferences);
  const std::string message = GetParam().preferences_error;

  EXPECT_EQ(reply_in_child("list_plugins"), error_reply("PLUGIN_ERROR", message));
  EXPECT_EQ(reply_in_child("set_plugin_enabled", {{"pluginId", "notes"}, {"enabled", true}}),
            error_reply("PLUGIN_ERROR", message));
  EXPECT_EQ(reply_in_child("install_plugin", {{"sourcePath", source.string()}}),
            error_reply("INVALID_PLUGIN", message));
  EXPECT_EQ(folder_entries(plugins()), (std::vector<std::string>{"notes.json", "preferences.json"}));
  // Uninstall deletes the plugin's file before it reads the preferences.
  EXPECT_EQ(reply_in_child("uninstall_plugin", {{"pluginId", "notes"}}), error_reply("PLUGIN_ERROR", message));
  EXPECT_EQ(folder_entries(plugins()), std::vector<std::string>{"preferences.json"});
  EXPECT_EQ(entry_identity(preferences), before);
}

TEST_P(SpecialRecordFiles, ARecordFileOfThisKindIsLeftOutOfTheListingsAndNeverRemoved) {
  dir_.write("themes/ocean.json", kTheme);
  dir_.write("plugins/notes.json", kPlugin);
  place(themes() / "odd.json");
  place(plugins() / "odd.json");
  const std::string theme_before = entry_identity(themes() / "odd.json");
  const std::string plugin_before = entry_identity(plugins() / "odd.json");

  const json themes_listed = reply_in_child("list_custom_themes");
  ASSERT_TRUE(themes_listed.contains("value") && themes_listed["value"].size() == 1) << themes_listed;
  EXPECT_EQ(themes_listed["value"][0]["id"], "ocean");
  const json plugins_listed = reply_in_child("list_plugins");
  ASSERT_TRUE(plugins_listed.contains("value") && plugins_listed["value"].size() == 1) << plugins_listed;
  EXPECT_EQ(plugins_listed["value"][0]["manifest"]["id"], "notes");

  const json too_large = error_reply("PLUGIN_ERROR", std::string(kPluginTooLarge));
  EXPECT_EQ(reply_in_child("set_plugin_enabled", {{"pluginId", "odd"}, {"enabled", true}}), too_large);
  EXPECT_EQ(reply_in_child("uninstall_plugin", {{"pluginId", "odd"}}), too_large);
  EXPECT_EQ(entry_identity(themes() / "odd.json"), theme_before);
  EXPECT_EQ(entry_identity(plugins() / "odd.json"), plugin_before);
  EXPECT_EQ(folder_entries(plugins()), (std::vector<std::string>{"notes.json", "odd.json"}));
}

TEST_P(SpecialRecordFiles, AnInstallSourceOfThisKindIsRefusedAndNothingIsWritten) {
  const auto source = dir_.path() / "picked";
  place(source);
  EXPECT_EQ(reply_in_child("install_theme", {{"sourcePath", source.string()}}),
            error_reply("INVALID_THEME", std::string(kThemeTooLarge)));
  EXPECT_EQ(reply_in_child("install_plugin", {{"sourcePath", source.string()}}),
            error_reply("INVALID_PLUGIN", std::string(kPluginTooLarge)));
  EXPECT_TRUE(folder_entries(themes()).empty());
  EXPECT_TRUE(folder_entries(plugins()).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialRecordFiles,
                         ::testing::Values(SpecialKind{"fifo", kRefused}, SpecialKind{"socket", kRefused},
                                           SpecialKind{"folder", kIsAFolder}, SpecialKind{"device", kRefused}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
