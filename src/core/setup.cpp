/*
 * Registers the WorkspaceState before the shell starts. At set-up it sets the main window's icon
 * when both the window and an icon exist, then opens the database in the data folder and registers
 * it. The first failure is returned and skips every later step.
 */
#include "core/setup.h"

#include "persistence/database_setup.h"
#include "workspace/workspace_state.h"

namespace orvane {

void register_startup_states(shell::AppBuilder& builder) {
  builder.manage(std::make_unique<WorkspaceState>());
}

Status<> app_setup(shell::App& app) {
  if (shell::Window* window = app.get_window("main"); window && app.default_window_icon()) {
    if (auto set = window->set_icon(*app.default_window_icon()); !set) return set;
  }
  auto data_dir = app.app_data_dir();
  if (!data_dir) return fail(std::move(data_dir).error());
  auto database = persistence::open_database(*data_dir);
  if (!database) return fail(std::move(database).error());
  app.states().manage(std::move(*database));
  return done;
}

}  // namespace orvane
