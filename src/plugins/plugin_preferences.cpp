/*
 * Reads and writes the plugin preference file. A strict record reader fills the enabled set from
 * the JSON, and the schema version is checked after parsing. Every write goes through a temporary
 * file that is renamed over the target.
 */
#include "plugins/plugin_preferences.h"

#include "records/record_files.h"
#include "records/record_reader.h"

namespace orvane {
namespace {

using records::FieldSpec;
using records::JsonReader;
using records::ReadResult;
using records::ReadStatus;

// Neither key is required; the callback receives index 0 for schemaVersion and 1 for enabled.
constexpr FieldSpec kPreferenceFields[] = {{"schemaVersion", false}, {"enabled", false}};

ReadResult<PluginPreferences> read_preferences(JsonReader& reader) {
  PluginPreferences preferences;
  auto read = records::read_record(reader, {"PluginPreferences", kPreferenceFields}, [&](std::size_t index) {
    if (index == 0) {
      auto version = records::read_u8(reader);
      if (!version) return ReadStatus(fail(std::move(version).error()));
      preferences.schema_version = *version;
      return ReadStatus(done);
    }
    return records::read_sequence(reader, [&]() -> ReadStatus {
      auto id = records::read_text(reader);
      if (!id) return fail(std::move(id).error());
      // The set drops repeated ids, so ["a","a"] reads back as one entry.
      preferences.enabled.insert(std::move(id).value());
      return done;
    });
  });
  if (!read) return fail(std::move(read).error());
  return preferences;
}

}  // namespace

Expected<PluginPreferences> deserialize_plugin_preferences(std::string_view bytes) {
  return records::read_whole<PluginPreferences>(bytes, read_preferences);
}

std::string serialize_plugin_preferences_pretty(const PluginPreferences& preferences) {
  PrettyJsonWriter out;
  write_json(out, preferences);
  return out.take();
}

Expected<PluginPreferences> read_plugin_preferences(const std::filesystem::path& plugins_dir) {
  auto bytes = read_if_regular_file(plugins_dir / kPreferencesFileName, kPreferencesReadCeiling);
  if (!bytes) return fail(std::move(bytes).error());
  if (!*bytes) return PluginPreferences{};
  auto preferences = deserialize_plugin_preferences(**bytes);
  if (!preferences) return preferences;
  // The version is checked only after a full parse, so a damaged file reports the reader's error
  // first. A file without schemaVersion keeps the default 1 and passes.
  if (preferences->schema_version != 1) return fail("unsupported plugin preferences version");
  return preferences;
}

Status<> write_plugin_preferences(const std::filesystem::path& plugins_dir, const PluginPreferences& preferences) {
  return write_file_via_temp(plugins_dir / kPreferencesFileName, serialize_plugin_preferences_pretty(preferences));
}

Status<> write_file_via_temp(const std::filesystem::path& target, std::string_view bytes) {
  auto temporary = target;
  // Only the last extension is swapped: "preferences.json" becomes "preferences.tmp" and "a.json"
  // becomes "a.tmp", each beside its target.
  temporary.replace_extension("tmp");
  return write_through_temporary(target, temporary, bytes);
}

}  // namespace orvane
