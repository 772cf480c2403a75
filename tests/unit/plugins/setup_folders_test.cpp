// The set-up hook's last two steps: the plugin manager, then the theme
// store, each on the data folder resolved afresh.

#include <gtest/gtest.h>

#include "app/setup.h"
#include "plugins/plugin_manager.h"
#include "test_support.h"
#include "themes/theme_store.h"

namespace orvane {
namespace {

// A test double for the shell app whose data folder is a fixed path and which counts how often
// that path is asked for; it offers no windows and no icon.
class FakeApp : public shell::App {
 public:
  explicit FakeApp(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  StateRegistry& states() override { return states_; }
  shell::Window* get_window(std::string_view) override { return nullptr; }
  const shell::WindowIcon* default_window_icon() const override { return nullptr; }
  Expected<std::filesystem::path> app_data_dir() const override {
    // app_data_dir is const, so the counter is mutable; the first test reads it to check how many
    // set-up steps asked for the folder.
    ++resolved_;
    return data_dir_;
  }

  // Public so the tests can look up what set-up registered.
  StateRegistry states_;
  mutable int resolved_ = 0;

 private:
  std::filesystem::path data_dir_;
};

TEST(SetupFolders, CreatesAndRegistersThePluginManagerThenTheThemeStore) {
  testing::TempDir dir;
  FakeApp app(dir.path() / "com.orvane.markdown-browser");
  auto setup = app_setup(app);
  ASSERT_TRUE(setup) << setup.error();
  auto* manager = app.states_.try_get<PluginManager>();
  auto* store = app.states_.try_get<ThemeStore>();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(manager->plugins_dir(), dir.path() / "com.orvane.markdown-browser" / "plugins");
  EXPECT_EQ(store->themes_dir, dir.path() / "com.orvane.markdown-browser" / "themes");
  EXPECT_TRUE(std::filesystem::is_directory(manager->plugins_dir()));
  EXPECT_TRUE(std::filesystem::is_directory(store->themes_dir));
  EXPECT_EQ(app.resolved_, 3) << "the database, plugin and theme steps each resolve the data folder";
}

TEST(SetupFolders, AFolderThatCannotBeCreatedEndsSetUpBeforeTheThemeStore) {
  testing::TempDir dir;
  const auto data_dir = dir.path() / "data";
  // A plain file where the plugins folder belongs makes creating it fail, and neither the plugin
  // manager nor the theme store may be registered afterwards.
  dir.write("data/plugins", "a file where the folder belongs");
  FakeApp app(data_dir);
  auto setup = app_setup(app);
  ASSERT_FALSE(setup);
  EXPECT_EQ(setup.error(), "File exists (os error 17)");
  EXPECT_EQ(app.states_.try_get<PluginManager>(), nullptr);
  EXPECT_EQ(app.states_.try_get<ThemeStore>(), nullptr);
}

}  // namespace
}  // namespace orvane
