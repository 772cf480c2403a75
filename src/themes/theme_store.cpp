/*
 * Keeps custom themes as files in one folder. read_theme_file is the single gate: a bounded read,
 * then parsing, then validation. Listing runs it over every .json file and drops failures, and
 * installing runs it on the source before writing the pretty form under the theme's id.
 * install_theme maps any failure to an INVALID_THEME error.
 */
#include "themes/theme_store.h"

#include "records/record_files.h"
#include "themes/name_order.h"
#include "themes/theme_validation.h"

namespace orvane {

Expected<ThemeStore> create_theme_store(const std::filesystem::path& themes_dir) {
  if (auto created = create_folder(themes_dir); !created) return fail(std::move(created).error());
  return ThemeStore{themes_dir};
}

Expected<ThemeDefinition> read_theme_file(const std::filesystem::path& path) {
  auto bytes = read_bounded_file(path, kMaxThemeFileBytes, kThemeTooLarge);
  if (!bytes) return fail(std::move(bytes).error());
  auto theme = deserialize_theme_definition(*bytes);
  if (!theme) return theme;
  // Validation runs after parsing, so a well-formed file with schema version 2 still fails here
  // with the schema message.
  if (auto invalid = validate_theme_definition(*theme)) return fail(std::move(*invalid));
  return theme;
}

Expected<std::vector<ThemeDefinition>> list_custom_themes_in_dir(const ThemeStore& store) {
  auto names = list_folder_names(store.themes_dir);
  if (!names) return fail(std::move(names).error());
  std::vector<ThemeDefinition> themes;
  for (const std::string& name : *names) {
    if (file_extension(name) != "json") continue;
    auto theme = read_theme_file(store.themes_dir / name);
    // A file that fails to read or validate is skipped without a trace, so one bad file never
    // hides the others.
    if (theme) themes.push_back(std::move(theme).value());
  }
  sort_by_name_lowercase(themes, [](const ThemeDefinition& theme) -> const std::string& { return theme.name; });
  return themes;
}

Expected<ThemeDefinition> install_theme_file(const ThemeStore& store, const std::filesystem::path& source) {
  auto theme = read_theme_file(source);
  if (!theme) return theme;
  // The id has passed validation, so it is a plain file name.
  const auto target = store.themes_dir / (theme->id + ".json");
  // The temporary name ends in "tmp", so a listing that runs in the meantime skips it.
  const auto temporary = store.themes_dir / ("." + theme->id + ".tmp");
  if (auto written = write_through_temporary(target, temporary, serialize_theme_definition_pretty(*theme));
      !written) {
    return fail(std::move(written).error());
  }
  return theme;
}

Expected<std::vector<ThemeDefinition>> list_themes(const ThemeStore& store) {
  return list_custom_themes_in_dir(store);
}

Expected<ThemeDefinition> add_theme(const ThemeStore& store, const std::string& source_path) {
  return install_theme_file(store, std::filesystem::path(source_path));
}

CommandResult<ThemeDefinition> install_theme(std::string source_path, ThemeStore& state) {
  auto theme = add_theme(state, source_path);
  if (!theme) return fail(make_app_error(error_code::kInvalidTheme, std::move(theme).error()));
  return std::move(theme).value();
}

}  // namespace orvane
