/*
 * Parses plugin manifests with the shared strict record reader and writes them back through the
 * header's write_json templates. Each reader builds its record by field index: read_record matches
 * keys against a FieldSpec table and calls back with the key's position. Nested values go down
 * through contributions, the callout list, one callout and its icon name. The serialize functions
 * differ only in choosing the compact JsonWriter or the indented PrettyJsonWriter.
 */
#include "plugins/plugin_records.h"

#include "records/record_reader.h"

namespace orvane {
namespace {

using records::FieldSpec;
using records::JsonReader;
using records::read_into;
using records::ReadResult;
using records::ReadStatus;

// The second value marks a required key: every manifest key but contributes must appear.
constexpr FieldSpec kManifestFields[] = {
    {"schemaVersion", true}, {"id", true},     {"name", true},         {"version", true},
    {"description", true},   {"author", true}, {"contributes", false},
};
constexpr FieldSpec kContributionFields[] = {{"callouts", false}};
constexpr FieldSpec kCalloutFields[] = {{"id", true}, {"label", true}, {"icon", true}, {"color", true}};
// In the order of CalloutIcon, which is read and written by these names.
constexpr std::string_view kIconNames[] = {"info", "note", "tip", "success", "warning"};

ReadResult<PluginManifest> read_manifest(JsonReader& reader) {
  PluginManifest manifest;
  // Indexes 1 to 5 of kManifestFields map to these five strings in the same order, so a text key
  // added to the table must also be added here at the matching position.
  std::string* texts[] = {&manifest.id, &manifest.name, &manifest.version, &manifest.description, &manifest.author};
  auto read = records::read_record(reader, {"PluginManifest", kManifestFields}, [&](std::size_t index) -> ReadStatus {
    if (index == 0) return read_into(manifest.schema_version, [&] { return records::read_u8(reader); });
    // Any index other than 0 or 6 falls through to texts[index - 1]; for example, index 3
    // ("version") lands on texts[2], manifest.version.
    if (index == 6) return read_into(manifest.contributes, [&] { return deserialize_plugin_contributions(reader); });
    return read_into(*texts[index - 1], [&] { return records::read_text(reader); });
  });
  if (!read) return fail(std::move(read).error());
  return manifest;
}

}  // namespace

Expected<PluginManifest> deserialize_plugin_manifest(std::string_view bytes) {
  return records::read_whole<PluginManifest>(bytes, read_manifest);
}

ReadResult<PluginContributions> deserialize_plugin_contributions(JsonReader& reader) {
  PluginContributions contributions;
  // The index is ignored because callouts is the only key in kContributionFields.
  auto read = records::read_record(reader, {"PluginContributions", kContributionFields}, [&](std::size_t) {
    return read_into(contributions.callouts, [&] { return deserialize_callout_list(reader); });
  });
  if (!read) return fail(std::move(read).error());
  return contributions;
}

ReadResult<std::vector<CalloutContribution>> deserialize_callout_list(JsonReader& reader) {
  std::vector<CalloutContribution> callouts;
  // A failing callout makes the whole list fail with that callout's error, and no partial list is
  // returned.
  auto read = records::read_sequence(reader, [&]() -> ReadStatus {
    auto callout = deserialize_callout_contribution(reader);
    if (!callout) return fail(std::move(callout).error());
    callouts.push_back(std::move(callout).value());
    return done;
  });
  if (!read) return fail(std::move(read).error());
  return callouts;
}

ReadResult<CalloutContribution> deserialize_callout_contribution(JsonReader& reader) {
  CalloutContribution callout;
  auto read =
      records::read_record(reader, {"CalloutContribution", kCalloutFields}, [&](std::size_t index) -> ReadStatus {
        switch (index) {
          case 0: return read_into(callout.id, [&] { return records::read_text(reader); });
          case 1: return read_into(callout.label, [&] { return records::read_text(reader); });
          case 2: return read_into(callout.icon, [&] { return deserialize_callout_icon(reader); });
          // The cases follow kCalloutFields, which lists id, label, icon, then color, so color is
          // the default case.
          default: return read_into(callout.color, [&] { return read_rgb_color(reader); });
        }
      });
  if (!read) return fail(std::move(read).error());
  return callout;
}

ReadResult<CalloutIcon> deserialize_callout_icon(JsonReader& reader) {
  // Icons are read by name, so the order of kIconNames must match the enumerators: "tip" at index
  // 2 becomes kTip.
  return records::read_named<CalloutIcon>(reader, kIconNames);
}

// The reverse lookup through the same table: kWarning, the fifth enumerator, writes as "warning".
std::string_view callout_icon_name(CalloutIcon icon) { return records::name_of(icon, kIconNames); }

std::string serialize_plugin_manifest(const PluginManifest& manifest) { return write_with<JsonWriter>(manifest); }
std::string serialize_plugin_manifest_pretty(const PluginManifest& manifest) {
  return write_with<PrettyJsonWriter>(manifest);
}
std::string serialize_plugin_contributions(const PluginContributions& contributions) {
  return write_with<JsonWriter>(contributions);
}
std::string serialize_plugin_contributions_pretty(const PluginContributions& contributions) {
  return write_with<PrettyJsonWriter>(contributions);
}
std::string serialize_callout_contribution(const CalloutContribution& callout) {
  return write_with<JsonWriter>(callout);
}
std::string serialize_callout_contribution_pretty(const CalloutContribution& callout) {
  return write_with<PrettyJsonWriter>(callout);
}
std::string serialize_callout_icon(CalloutIcon icon) { return write_with<JsonWriter>(icon); }
std::string serialize_callout_icon_pretty(CalloutIcon icon) { return write_with<PrettyJsonWriter>(icon); }
std::string serialize_installed_plugin(const InstalledPlugin& plugin) { return write_with<JsonWriter>(plugin); }

}  // namespace orvane
