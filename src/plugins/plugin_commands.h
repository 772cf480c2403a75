#pragma once
// The plugin commands and the wrappers they call. Every failure becomes an
// AppError with the command's code and the manager's text unchanged:
// INVALID_PLUGIN for install_plugin (whatever failed), PLUGIN_ERROR for the
// others.

#include <string>
#include <vector>

#include "core/app_error.h"
#include "plugins/plugin_manager.h"

namespace orvane {

Expected<std::vector<InstalledPlugin>> list_plugin_entries(PluginManager& manager);
Expected<InstalledPlugin> add_plugin(PluginManager& manager, const std::string& source_path);
Status<> set_plugin_state(PluginManager& manager, const std::string& plugin_id, bool enabled);
Status<> remove_plugin(PluginManager& manager, const std::string& plugin_id);

CommandResult<InstalledPlugin> install_plugin(std::string source_path, PluginManager& state);
CommandResult<Done> set_plugin_enabled(std::string plugin_id, bool enabled, PluginManager& state);
CommandResult<Done> uninstall_plugin(std::string plugin_id, PluginManager& state);

}  // namespace orvane
