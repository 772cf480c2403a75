#include "core/setup.h"

namespace orvane {

void register_startup_states(shell::AppBuilder& /*builder*/) {}

Status<> app_setup(shell::App& app) {
  if (shell::Window* window = app.get_window("main"); window && app.default_window_icon()) {
    if (auto set = window->set_icon(*app.default_window_icon()); !set) return set;
  }
  return done;
}

}  // namespace orvane
