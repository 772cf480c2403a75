#pragma once
// What run registers before the shell starts, the set-up hook the shell
// runs once the window "main" exists, and what the shell tells each time
// the page is loaded.

#include "core/expected.h"
#include "core/state_registry.h"
#include "shell/app_builder.h"

namespace orvane {

// Registers the states that exist before the shell starts.
void register_startup_states(shell::AppBuilder& builder);

// The set-up hook: window icon, data folder, database, plugins, themes.
Status<> app_setup(shell::App& app);

// The page-load handler. A loaded page starts with no folder open and
// reopens none, so the back end lets go of its folder too: both then say
// none is open until the page opens one. Themes and plugins live in their
// folders, which the page lists again, and need nothing.
void on_page_loaded(StateRegistry& states);

}  // namespace orvane
