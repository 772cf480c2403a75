// The set-up hook's database steps, with a shell that has no window.
#include <gtest/gtest.h>

#include <fstream>

#include "app/setup.h"
#include "persistence/database.h"
#include "test_support.h"

namespace orvane {
namespace {

// An app shell with no windows and no icon. states_ is public so tests can look into the registry
// after app_setup.
class WindowlessApp : public shell::App {
 public:
  explicit WindowlessApp(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  StateRegistry& states() override { return states_; }
  shell::Window* get_window(std::string_view) override { return nullptr; }
  const shell::WindowIcon* default_window_icon() const override { return nullptr; }
  // The data folder is fixed by the test, so setup places orvane.sqlite3 exactly there.
  Expected<std::filesystem::path> app_data_dir() const override { return data_dir_; }

  StateRegistry states_;

 private:
  std::filesystem::path data_dir_;
};

TEST(DatabaseStartup, CreatesTheDataFolderAndRegistersTheDatabase) {
  testing::TempDir dir;
  // None of these nested folders exist yet, so setup must create them before it writes the file.
  WindowlessApp app(dir.path() / "share" / "com.orvane.markdown-browser");
  auto setup = app_setup(app);
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "share" / "com.orvane.markdown-browser" / "orvane.sqlite3"));
  // A registered Database that can also be locked shows that setup left a working connection.
  ASSERT_NE(app.states_.try_get<persistence::Database>(), nullptr);
  EXPECT_TRUE(persistence::lock_database(*app.states_.try_get<persistence::Database>()));
}

TEST(DatabaseStartup, AFileThatIsNotADatabaseEndsSetUpWithTheEngineMessage) {
  testing::TempDir dir;
  // 1024 bytes of 'n' occupy the database path before setup runs.
  dir.write("data/orvane.sqlite3", std::string(1024, 'n'));
  WindowlessApp app(dir.path() / "data");
  auto setup = app_setup(app);
  ASSERT_FALSE(setup);
  EXPECT_EQ(setup.error(), "file is not a database");
  // A failed setup registers no Database.
  EXPECT_EQ(app.states_.try_get<persistence::Database>(), nullptr);
}

}  // namespace
}  // namespace orvane
