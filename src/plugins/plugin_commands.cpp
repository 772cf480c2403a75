/*
 * Exposes the plugin manager's operations as commands. Four thin wrappers forward unchanged to the
 * locked manager operations, and the three commands map any failure to an AppError that carries
 * the manager's text. Each command therefore takes the manager lock once, through its wrapper.
 */
#include "plugins/plugin_commands.h"

namespace orvane {

Expected<std::vector<InstalledPlugin>> list_plugin_entries(PluginManager& manager) {
  return list_installed_plugins(manager);
}

Expected<InstalledPlugin> add_plugin(PluginManager& manager, const std::string& source_path) {
  // The string becomes a path as given, so a relative path is resolved against the process's
  // working directory when the file is opened.
  return install_plugin_file(manager, std::filesystem::path(source_path));
}

Status<> set_plugin_state(PluginManager& manager, const std::string& plugin_id, bool enabled) {
  return set_plugin_enabled_in_store(manager, plugin_id, enabled);
}

Status<> remove_plugin(PluginManager& manager, const std::string& plugin_id) {
  return uninstall_plugin_file(manager, plugin_id);
}

CommandResult<InstalledPlugin> install_plugin(std::string source_path, PluginManager& state) {
  auto plugin = add_plugin(state, source_path);
  if (!plugin) return fail(make_app_error(error_code::kInvalidPlugin, std::move(plugin).error()));
  return std::move(plugin).value();
}

CommandResult<Done> set_plugin_enabled(std::string plugin_id, bool enabled, PluginManager& state) {
  auto changed = set_plugin_state(state, plugin_id, enabled);
  if (!changed) return fail(make_app_error(error_code::kPluginError, std::move(changed).error()));
  return done;
}

CommandResult<Done> uninstall_plugin(std::string plugin_id, PluginManager& state) {
  auto removed = remove_plugin(state, plugin_id);
  if (!removed) return fail(make_app_error(error_code::kPluginError, std::move(removed).error()));
  return done;
}

}  // namespace orvane
