#pragma once
// The theme store: one file per installed custom theme in the folder
// "themes" of the application data folder. Nothing is kept in memory; every
// listing reads the folder afresh and every install reads its source afresh.
// The store takes no lock: commands run one at a time on the main thread.
//
// Failures are display texts: the system's text, the reader's message, the
// size message or a validation message.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/expected.h"
#include "themes/theme_records.h"

namespace orvane {

inline constexpr std::string_view kThemeTooLarge = "theme must be a JSON file smaller than 64 KB";
inline constexpr std::size_t kMaxThemeFileBytes = 65536;

struct ThemeStore {
  std::filesystem::path themes_dir;
};

// Creates the folder with its missing parents and returns the store.
Expected<ThemeStore> create_theme_store(const std::filesystem::path& themes_dir);

// Reads and validates one theme file (any name, links followed).
Expected<ThemeDefinition> read_theme_file(const std::filesystem::path& path);

// Every valid theme among the folder's files with the extension "json",
// sorted stably by name; unreadable or invalid files are left out silently.
// Fails only when the folder cannot be listed.
Expected<std::vector<ThemeDefinition>> list_custom_themes_in_dir(const ThemeStore& store);

// Reads and validates `source`, then stores it as "{id}.json" through the
// temporary file ".{id}.tmp", replacing any theme of that id. Returns the
// theme as read from the source.
Expected<ThemeDefinition> install_theme_file(const ThemeStore& store, const std::filesystem::path& source);

Expected<std::vector<ThemeDefinition>> list_themes(const ThemeStore& store);
Expected<ThemeDefinition> add_theme(const ThemeStore& store, const std::string& source_path);

// The install_theme command: every failure is INVALID_THEME with the
// store's text.
CommandResult<ThemeDefinition> install_theme(std::string source_path, ThemeStore& state);

}  // namespace orvane
