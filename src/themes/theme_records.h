/*
 * Declares the theme value types, their readers and the write_json templates that both writer
 * kinds share. The templates write members in a fixed order that matches the reader's field
 * tables. The appearance is written as its name string, not as a number.
 */
#pragma once
// The theme records, their strict reader and their two writers: compact for
// command replies, indented for theme files (43 lines, no final newline).

#include <string>
#include <string_view>

#include "core/json_writer.h"
#include "records/pretty_writer.h"
#include "records/rgb_color.h"

namespace orvane {

enum class ThemeAppearance { kLight, kDark };

// Holds seven colours in the order of the reader's table and of write_json; defaulted equality
// compares them member by member.
struct ThemeTokens {
  RgbColor canvas;
  RgbColor panel;
  RgbColor surface;
  RgbColor border;
  RgbColor primary;
  RgbColor muted;
  RgbColor foreground;

  friend bool operator==(const ThemeTokens&, const ThemeTokens&) = default;
};

struct ThemeDefinition {
  // A default-built theme has schema version 0, which validation rejects, so it cannot be
  // installed unchanged.
  std::uint8_t schema_version = 0;
  std::string id;
  std::string name;
  ThemeAppearance appearance = ThemeAppearance::kLight;
  ThemeTokens tokens;

  friend bool operator==(const ThemeDefinition&, const ThemeDefinition&) = default;
};

// Reads one theme from the whole content of a file; the failure is the
// reader's message with its position.
Expected<ThemeDefinition> deserialize_theme_definition(std::string_view bytes);

records::ReadResult<ThemeTokens> deserialize_theme_tokens(records::JsonReader& reader);
records::ReadResult<ThemeAppearance> deserialize_theme_appearance(records::JsonReader& reader);

std::string_view theme_appearance_name(ThemeAppearance appearance);

// One template per type serves both the compact and the pretty writer, because it only needs the
// calls used here.
template <class Writer>
void write_json(Writer& out, ThemeAppearance appearance) {
  // Writes "light" or "dark" through the shared name table.
  out.string(theme_appearance_name(appearance));
}

template <class Writer>
void write_json(Writer& out, const ThemeTokens& tokens) {
  out.begin_object();
  write_field(out, "canvas", tokens.canvas);
  write_field(out, "panel", tokens.panel);
  write_field(out, "surface", tokens.surface);
  write_field(out, "border", tokens.border);
  write_field(out, "primary", tokens.primary);
  write_field(out, "muted", tokens.muted);
  write_field(out, "foreground", tokens.foreground);
  out.end_object();
}

template <class Writer>
void write_json(Writer& out, const ThemeDefinition& theme) {
  out.begin_object();
  // Keys follow the order of kThemeFields, so a file written here reads back field for field.
  write_field(out, "schemaVersion", theme.schema_version);
  write_field(out, "id", theme.id);
  write_field(out, "name", theme.name);
  write_field(out, "appearance", theme.appearance);
  write_field(out, "tokens", theme.tokens);
  out.end_object();
}

std::string serialize_theme_definition(const ThemeDefinition& theme);
std::string serialize_theme_definition_pretty(const ThemeDefinition& theme);
std::string serialize_theme_tokens(const ThemeTokens& tokens);
std::string serialize_theme_tokens_pretty(const ThemeTokens& tokens);
std::string serialize_theme_appearance(ThemeAppearance appearance);
std::string serialize_theme_appearance_pretty(ThemeAppearance appearance);

}  // namespace orvane
