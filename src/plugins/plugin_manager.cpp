/*
 * Keeps installed plugins as one validated manifest file per id in a single folder, and keeps the
 * enabled set apart in the preferences file. Public operations wrap the unlocked helpers in
 * PluginManager::locked. Install reads the source, reloads the folder to check the plugin limit
 * and callout clashes, writes the manifest, then enables it. Enable, disable and uninstall first
 * confirm through require_installed_plugin that "{id}.json" holds a manifest of that id, then
 * change the file and the preference set in that order.
 */
#include "core/utf8.h"
#include "plugins/plugin_manager.h"


#include "plugins/plugin_preferences.h"
#include "plugins/plugin_validation.h"
#include "records/record_files.h"
#include "themes/name_order.h"

namespace orvane {
namespace {

// Leaves out preferences.json and names that are not valid UTF-8, so listing never tries to parse
// the preference file as a manifest.
bool is_plugin_file_name(std::string_view name) {
  return name != kPreferencesFileName && is_valid_utf8(name) && file_extension(name) == "json";
}

std::filesystem::path plugin_file_path(const std::filesystem::path& plugins_dir, std::string_view id) {
  return plugins_dir / (std::string(id) + ".json");
}

// The first callout of `manifest` that an installed plugin of another id
// already contributes, as the conflict message.
std::optional<std::string> find_callout_conflict(const std::vector<InstalledPlugin>& installed,
                                                 const PluginManifest& manifest) {
  // A plugin with the same id is skipped, so a reinstall is not blocked by its own earlier
  // callouts; the first clash in listing order is the one reported.
  for (const auto& plugin : installed) {
    if (plugin.manifest.id == manifest.id) continue;
    for (const auto& callout : manifest.contributes.callouts) {
      for (const auto& existing : plugin.manifest.contributes.callouts) {
        if (existing.id == callout.id) {
          return "callout id '" + callout.id + "' is already contributed by plugin '" + plugin.manifest.id + "'";
        }
      }
    }
  }
  return std::nullopt;
}

Status<> change_enabled(const std::filesystem::path& plugins_dir, std::string_view id, bool enabled) {
  // Reads, changes and rewrites the whole preference set. A damaged or unsupported preference file
  // fails here before anything is written. Enabling twice still rewrites the file unchanged.
  auto preferences = read_plugin_preferences(plugins_dir);
  if (!preferences) return fail(std::move(preferences).error());
  if (enabled) {
    preferences->enabled.insert(std::string(id));
  } else {
    preferences->enabled.erase(std::string(id));
  }
  return write_plugin_preferences(plugins_dir, *preferences);
}

}  // namespace

std::string build_poisoned_lock_error() { return "plugin manager lock is poisoned"; }

Expected<std::unique_ptr<PluginManager>> create_plugin_manager(const std::filesystem::path& plugins_dir) {
  if (auto created = create_folder(plugins_dir); !created) return fail(std::move(created).error());
  return std::make_unique<PluginManager>(plugins_dir);
}

Expected<PluginManifest> read_plugin_file(const std::filesystem::path& path) {
  auto bytes = read_bounded_file(path, kMaxPluginFileBytes, kPluginTooLarge);
  if (!bytes) return fail(std::move(bytes).error());
  auto manifest = deserialize_plugin_manifest(*bytes);
  if (!manifest) return manifest;
  if (auto invalid = validate_plugin_manifest(*manifest)) return fail(std::move(*invalid));
  return manifest;
}

Expected<std::vector<InstalledPlugin>> load_installed_plugins(const std::filesystem::path& plugins_dir) {
  auto preferences = read_plugin_preferences(plugins_dir);
  if (!preferences) return fail(std::move(preferences).error());
  auto names = list_folder_names(plugins_dir);
  if (!names) return fail(std::move(names).error());
  std::vector<InstalledPlugin> plugins;
  for (const std::string& name : *names) {
    // A file that fails to parse or validate is dropped without error, so one bad file never hides
    // the others.
    if (!is_plugin_file_name(name)) continue;
    auto manifest = read_plugin_file(plugins_dir / name);
    if (!manifest) continue;
    const bool enabled = preferences->enabled.contains(manifest->id);
    plugins.push_back(InstalledPlugin{std::move(manifest).value(), enabled});
  }
  sort_by_name_lowercase(plugins, [](const InstalledPlugin& plugin) -> const std::string& {
    return plugin.manifest.name;
  });
  return plugins;
}

Status<> require_installed_plugin(const std::filesystem::path& plugins_dir, std::string_view id) {
  if (auto invalid = validate_plugin_id(id)) return fail(std::move(*invalid));
  auto manifest = read_plugin_file(plugin_file_path(plugins_dir, id));
  if (!manifest) return fail(std::move(manifest).error());
  // A file copied under another plugin's name is refused here, so enable, disable and uninstall
  // only touch a file whose content agrees with its name.
  if (manifest->id != id) return fail("plugin manifest id does not match its file");
  return done;
}

Expected<std::vector<InstalledPlugin>> list_installed_plugins(PluginManager& manager) {
  return manager.locked([&] { return load_installed_plugins(manager.plugins_dir()); });
}

Expected<InstalledPlugin> install_plugin_file(PluginManager& manager, const std::filesystem::path& source) {
  return manager.locked([&]() -> Expected<InstalledPlugin> {
    auto manifest = read_plugin_file(source);
    if (!manifest) return fail(std::move(manifest).error());
    auto installed = load_installed_plugins(manager.plugins_dir());
    if (!installed) return fail(std::move(installed).error());
    // Reinstalling an id already present replaces its file and does not count against the limit. A
    // new id is refused once the listing holds kMaxInstalledPlugins valid plugins.
    const bool reinstall = std::any_of(installed->begin(), installed->end(), [&](const InstalledPlugin& plugin) {
      return plugin.manifest.id == manifest->id;
    });
    if (installed->size() >= kMaxInstalledPlugins && !reinstall) {
      return fail("at most " + std::to_string(kMaxInstalledPlugins) + " plugins may be installed");
    }
    if (auto conflict = find_callout_conflict(*installed, *manifest)) return fail(std::move(*conflict));
    // The re-serialised, validated manifest is written rather than the source bytes, and the
    // target name comes from the manifest id, not from the source file name.
    if (auto written = write_file_via_temp(plugin_file_path(manager.plugins_dir(), manifest->id),
                                           serialize_plugin_manifest_pretty(*manifest));
        !written) {
      return fail(std::move(written).error());
    }
    // A reinstall re-enables the plugin even if it had been disabled. If this step fails, the
    // manifest written just before stays in place.
    if (auto enabled = change_enabled(manager.plugins_dir(), manifest->id, true); !enabled) {
      return fail(std::move(enabled).error());
    }
    return InstalledPlugin{std::move(manifest).value(), true};
  });
}

Status<> set_plugin_enabled_in_store(PluginManager& manager, std::string_view id, bool enabled) {
  return manager.locked([&]() -> Status<> {
    if (auto required = require_installed_plugin(manager.plugins_dir(), id); !required) return required;
    return change_enabled(manager.plugins_dir(), id, enabled);
  });
}

Status<> uninstall_plugin_file(PluginManager& manager, std::string_view id) {
  return manager.locked([&]() -> Status<> {
    if (auto required = require_installed_plugin(manager.plugins_dir(), id); !required) return required;
    // The manifest is removed before the preference is cleared; if that write then fails, the
    // plugin is gone from the listing but its id stays in the enabled set.
    if (auto removed = remove_file(plugin_file_path(manager.plugins_dir(), id)); !removed) return removed;
    return change_enabled(manager.plugins_dir(), id, false);
  });
}

}  // namespace orvane
