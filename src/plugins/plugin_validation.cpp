/*
 * Enforces the manifest rules after parsing. validate_plugin_manifest checks fields in a fixed
 * order and returns the first broken rule as text, or nothing when all rules pass. Free text goes
 * through validate_safe_text, and ids go through the shared lowercase id check.
 */
#include "plugins/plugin_validation.h"

#include <set>

#include <unicode/utf8.h>

#include "records/text_rules.h"

namespace orvane {
namespace {

constexpr std::size_t kMaxPluginIdBytes = 48;
constexpr std::size_t kMaxCalloutIdBytes = 32;
// The stem of preferences.json, which lies beside the plugin files.
constexpr std::string_view kReservedPluginId = "preferences";

bool has_unsafe_character(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // ICU's U8_NEXT yields a negative value for an ill-formed sequence, which the c < 0x20 test
    // then treats as unsafe.
    U8_NEXT(bytes, i, length, c);
    // Rejects C0 controls, including tab and newline, as well as DEL and the C1 controls from 0x7F
    // to 0x9F.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

bool is_version_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
         c == '-';
}

std::string id_message(std::string_view label) {
  return std::string(label) + " must contain lowercase letters, numbers, or hyphens";
}

}  // namespace

std::optional<std::string> validate_safe_text(std::string_view value, std::string_view label, std::size_t max) {
  const std::size_t count = count_characters(value);
  if (trim_white_space(value) == value && count >= 1 && count <= max && !has_unsafe_character(value)) {
    return std::nullopt;
  }
  return std::string(label) + " must contain 1 to " + std::to_string(max) + " safe characters";
}

std::optional<std::string> validate_plugin_id(std::string_view id) {
  if (!is_lowercase_id(id, kMaxPluginIdBytes)) return id_message("plugin id");
  // A plugin with this id would be stored as preferences.json, the file that listing skips and the
  // preference store owns.
  if (id == kReservedPluginId) return std::string("plugin id is reserved");
  return std::nullopt;
}

std::optional<std::string> validate_callout_id(std::string_view id) {
  if (!is_lowercase_id(id, kMaxCalloutIdBytes)) return id_message("callout id");
  return std::nullopt;
}

std::optional<std::string> validate_plugin_manifest(const PluginManifest& manifest) {
  if (manifest.schema_version != 1) return std::string("unsupported plugin schema version");
  if (auto invalid = validate_plugin_id(manifest.id)) return invalid;
  if (auto invalid = validate_safe_text(manifest.name, "plugin name", 64)) return invalid;
  if (auto invalid = validate_safe_text(manifest.version, "plugin version", 32)) return invalid;
  // Checked byte by byte after the safe-text rule: "1.0.0-beta+2" passes, while "1.0 beta" passes
  // safe-text but fails here on the space.
  for (const char c : manifest.version) {
    if (!is_version_character(c)) return std::string("plugin version contains unsupported characters");
  }
  if (auto invalid = validate_safe_text(manifest.description, "plugin description", 240)) return invalid;
  if (auto invalid = validate_safe_text(manifest.author, "plugin author", 80)) return invalid;
  const auto& callouts = manifest.contributes.callouts;
  if (callouts.size() > kMaxCallouts) {
    return "a plugin may contribute at most " + std::to_string(kMaxCallouts) + " callouts";
  }
  // The views point into the manifest's callout ids, which outlive this loop. A duplicate is
  // reported only after that callout's own id and label pass.
  std::set<std::string_view> seen;
  for (const auto& callout : callouts) {
    if (auto invalid = validate_callout_id(callout.id)) return invalid;
    if (auto invalid = validate_safe_text(callout.label, "callout label", 48)) return invalid;
    if (!seen.insert(callout.id).second) return "duplicate callout id: " + callout.id;
  }
  return std::nullopt;
}

}  // namespace orvane
