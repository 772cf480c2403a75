#pragma once
// preferences.json in the plugins folder: the set of enabled plugin ids,
// the only setting the back end keeps, and the one way the plugin side
// writes a file. Everything here runs under the plugin manager's lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "records/pretty_writer.h"

namespace orvane {

struct PluginPreferences {
  std::uint8_t schema_version = 1;
  // Byte order, without repeats; members are not validated.
  std::set<std::string> enabled;

  friend bool operator==(const PluginPreferences&, const PluginPreferences&) = default;
};

inline constexpr std::string_view kPreferencesFileName = "preferences.json";
// The file has no size limit of its own, but a larger one cannot be a set
// of plugin ids that this program wrote (64 plugins make a few kilobytes),
// and reading it whole would only take the process's memory: it fails with
// the system's "File too large" text like any other failed read.
inline constexpr std::size_t kPreferencesReadCeiling = 16 * 1024 * 1024;

// Both keys optional; `enabled` from an array of strings in any order.
Expected<PluginPreferences> deserialize_plugin_preferences(std::string_view bytes);

template <class Writer>
void write_json(Writer& out, const PluginPreferences& preferences) {
  out.begin_object();
  write_field(out, "schemaVersion", preferences.schema_version);
  out.key("enabled");
  out.begin_array();
  for (const auto& id : preferences.enabled) out.string(id);
  out.end_array();
  out.end_object();
}

std::string serialize_plugin_preferences_pretty(const PluginPreferences& preferences);

// The defaults when the file is absent or cannot be examined (nothing is
// written); the reader's or the system's text when it is damaged or
// unreadable; "unsupported plugin preferences version" for a version other
// than 1. A folder, FIFO, socket or device at the name fails with the
// system's text without being read, so no plugin operation waits on it and
// none goes on to write over it.
Expected<PluginPreferences> read_plugin_preferences(const std::filesystem::path& plugins_dir);

// Rewrites the file in full, even when nothing changed.
Status<> write_plugin_preferences(const std::filesystem::path& plugins_dir, const PluginPreferences& preferences);

// Writes `bytes` to the target's stem with the extension "tmp" in the same
// folder, then renames it over `target`.
Status<> write_file_via_temp(const std::filesystem::path& target, std::string_view bytes);

}  // namespace orvane
