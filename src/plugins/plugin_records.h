#pragma once
// The plugin records, their strict readers and their two writers: compact
// for command replies, indented for plugin files. A manifest read and
// written back is normalised: keys in declaration order, "contributes"
// always present.

#include <string>
#include <string_view>
#include <vector>

#include "core/json_writer.h"
#include "records/pretty_writer.h"
#include "records/rgb_color.h"

namespace orvane {

enum class CalloutIcon { kInfo, kNote, kTip, kSuccess, kWarning };

struct CalloutContribution {
  std::string id;
  std::string label;
  CalloutIcon icon = CalloutIcon::kInfo;
  RgbColor color;

  friend bool operator==(const CalloutContribution&, const CalloutContribution&) = default;
};

struct PluginContributions {
  std::vector<CalloutContribution> callouts;  // empty when the key is absent

  friend bool operator==(const PluginContributions&, const PluginContributions&) = default;
};

struct PluginManifest {
  std::uint8_t schema_version = 0;
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::string author;
  PluginContributions contributes;  // no callouts when the key is absent

  friend bool operator==(const PluginManifest&, const PluginManifest&) = default;
};

// A plugin as the plugin commands return it; never stored.
struct InstalledPlugin {
  PluginManifest manifest;
  bool enabled = false;

  friend bool operator==(const InstalledPlugin&, const InstalledPlugin&) = default;
};

// Reads one manifest from the whole content of a file; the failure is the
// reader's message with its position.
Expected<PluginManifest> deserialize_plugin_manifest(std::string_view bytes);

records::ReadResult<PluginContributions> deserialize_plugin_contributions(records::JsonReader& reader);
records::ReadResult<std::vector<CalloutContribution>> deserialize_callout_list(records::JsonReader& reader);
records::ReadResult<CalloutContribution> deserialize_callout_contribution(records::JsonReader& reader);
records::ReadResult<CalloutIcon> deserialize_callout_icon(records::JsonReader& reader);

std::string_view callout_icon_name(CalloutIcon icon);

template <class Writer>
void write_json(Writer& out, CalloutIcon icon) {
  out.string(callout_icon_name(icon));
}

template <class Writer>
void write_json(Writer& out, const CalloutContribution& callout) {
  out.begin_object();
  write_field(out, "id", callout.id);
  write_field(out, "label", callout.label);
  write_field(out, "icon", callout.icon);
  write_field(out, "color", callout.color);
  out.end_object();
}

template <class Writer>
void write_json(Writer& out, const PluginContributions& contributions) {
  out.begin_object();
  write_field(out, "callouts", contributions.callouts);
  out.end_object();
}

template <class Writer>
void write_json(Writer& out, const PluginManifest& manifest) {
  out.begin_object();
  write_field(out, "schemaVersion", manifest.schema_version);
  write_field(out, "id", manifest.id);
  write_field(out, "name", manifest.name);
  write_field(out, "version", manifest.version);
  write_field(out, "description", manifest.description);
  write_field(out, "author", manifest.author);
  write_field(out, "contributes", manifest.contributes);
  out.end_object();
}

template <class Writer>
void write_json(Writer& out, const InstalledPlugin& plugin) {
  out.begin_object();
  write_field(out, "manifest", plugin.manifest);
  write_field(out, "enabled", plugin.enabled);
  out.end_object();
}

std::string serialize_plugin_manifest(const PluginManifest& manifest);
std::string serialize_plugin_manifest_pretty(const PluginManifest& manifest);
std::string serialize_plugin_contributions(const PluginContributions& contributions);
std::string serialize_plugin_contributions_pretty(const PluginContributions& contributions);
std::string serialize_callout_contribution(const CalloutContribution& callout);
std::string serialize_callout_contribution_pretty(const CalloutContribution& callout);
std::string serialize_callout_icon(CalloutIcon icon);
std::string serialize_callout_icon_pretty(CalloutIcon icon);
std::string serialize_installed_plugin(const InstalledPlugin& plugin);

}  // namespace orvane
