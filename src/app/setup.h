#pragma once
// What run registers before the shell starts, and the set-up hook the shell
// runs once the window "main" exists.

#include "core/expected.h"
#include "shell/app_builder.h"

namespace orvane {

// Registers the states that exist before the shell starts.
void register_startup_states(shell::AppBuilder& builder);

// The set-up hook: window icon, data folder, database, plugins, themes.
Status<> app_setup(shell::App& app);

}  // namespace orvane
