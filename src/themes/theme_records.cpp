/*
 * Reads and writes theme records as JSON. The reader walks each object through
 * records::read_record with that record's field table, and a callback reads the field at the given
 * table position into the matching member. Nested tokens and the appearance name use the same
 * scheme. The writers hand the whole value to write_with with either a compact or an indented
 * writer.
 */
#include "themes/theme_records.h"

#include "records/record_reader.h"

namespace orvane {
namespace {

using records::FieldSpec;
using records::JsonReader;
using records::read_into;
using records::ReadResult;
using records::ReadStatus;

// The callback below maps positions in this table to members, so reordering entries needs the same
// change in its switch.
constexpr FieldSpec kThemeFields[] = {
    {"schemaVersion", true}, {"id", true}, {"name", true}, {"appearance", true}, {"tokens", true},
};
constexpr FieldSpec kTokenFields[] = {
    {"canvas", true}, {"panel", true},  {"surface", true},    {"border", true},
    {"primary", true}, {"muted", true}, {"foreground", true},
};
// In the order of ThemeAppearance, which is read and written by these names.
constexpr std::string_view kAppearanceNames[] = {"light", "dark"};

ReadResult<ThemeDefinition> read_theme(JsonReader& reader) {
  ThemeDefinition theme;
  auto read = records::read_record(reader, {"ThemeDefinition", kThemeFields}, [&](std::size_t index) -> ReadStatus {
    switch (index) {
      case 0: return read_into(theme.schema_version, [&] { return records::read_u8(reader); });
      case 1: return read_into(theme.id, [&] { return records::read_text(reader); });
      case 2: return read_into(theme.name, [&] { return records::read_text(reader); });
      case 3: return read_into(theme.appearance, [&] { return deserialize_theme_appearance(reader); });
      // Position 4, tokens, is the last entry of kThemeFields.
      default: return read_into(theme.tokens, [&] { return deserialize_theme_tokens(reader); });
    }
  });
  // A failed read discards the partly filled theme and passes the reader's error on.
  if (!read) return fail(std::move(read).error());
  return theme;
}

}  // namespace

Expected<ThemeDefinition> deserialize_theme_definition(std::string_view bytes) {
  return records::read_whole<ThemeDefinition>(bytes, read_theme);
}

ReadResult<ThemeTokens> deserialize_theme_tokens(JsonReader& reader) {
  ThemeTokens tokens;
  // The slots follow kTokenFields entry by entry, so the index from the reader picks the member;
  // both lists must keep the same order.
  RgbColor* slots[] = {&tokens.canvas, &tokens.panel, &tokens.surface, &tokens.border,
                       &tokens.primary, &tokens.muted, &tokens.foreground};
  auto read = records::read_record(reader, {"ThemeTokens", kTokenFields}, [&](std::size_t index) -> ReadStatus {
    return read_into(*slots[index], [&] { return read_rgb_color(reader); });
  });
  if (!read) return fail(std::move(read).error());
  return tokens;
}

ReadResult<ThemeAppearance> deserialize_theme_appearance(JsonReader& reader) {
  // The position of the matched name becomes the enum value: "dark" is index 1, kDark.
  return records::read_named<ThemeAppearance>(reader, kAppearanceNames);
}

std::string_view theme_appearance_name(ThemeAppearance appearance) {
  return records::name_of(appearance, kAppearanceNames);
}

std::string serialize_theme_definition(const ThemeDefinition& theme) { return write_with<JsonWriter>(theme); }
std::string serialize_theme_definition_pretty(const ThemeDefinition& theme) {
  return write_with<PrettyJsonWriter>(theme);
}
std::string serialize_theme_tokens(const ThemeTokens& tokens) { return write_with<JsonWriter>(tokens); }
std::string serialize_theme_tokens_pretty(const ThemeTokens& tokens) { return write_with<PrettyJsonWriter>(tokens); }
std::string serialize_theme_appearance(ThemeAppearance appearance) { return write_with<JsonWriter>(appearance); }
std::string serialize_theme_appearance_pretty(ThemeAppearance appearance) {
  return write_with<PrettyJsonWriter>(appearance);
}

}  // namespace orvane
