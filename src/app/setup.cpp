#include "app/setup.h"

#include "persistence/database_setup.h"
#include "plugins/plugin_manager.h"
#include "themes/theme_store.h"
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
  // The plugin and theme folders come last: the plugin manager before the
  // theme store, each with the data folder resolved afresh.
  auto plugins_dir = app.app_data_dir();
  if (!plugins_dir) return fail(std::move(plugins_dir).error());
  auto plugins = create_plugin_manager(*plugins_dir / "plugins");
  if (!plugins) return fail(std::move(plugins).error());
  app.states().manage(std::move(*plugins));
  auto themes_dir = app.app_data_dir();
  if (!themes_dir) return fail(std::move(themes_dir).error());
  auto themes = create_theme_store(*themes_dir / "themes");
  if (!themes) return fail(std::move(themes).error());
  app.states().manage(std::make_unique<ThemeStore>(std::move(*themes)));
  return done;
}

void on_page_loaded(StateRegistry& states) {
  WorkspaceState* workspace = states.try_get<WorkspaceState>();
  if (!workspace) return;
  // Only a poisoned state refuses, and it already answers every reader with
  // INTERNAL_ERROR, the new page included.
  (void)clear_current_workspace(*workspace);
}

}  // namespace orvane
