#pragma once
// The rules every theme passes before it is installed or listed, checked in
// a fixed order; the first failing rule gives the message.

#include <optional>
#include <string>

#include "themes/theme_records.h"

namespace orvane {

inline constexpr std::string_view kUnsupportedThemeSchema = "unsupported theme schema version";
inline constexpr std::string_view kInvalidThemeId =
    "theme id must contain lowercase letters, numbers, or hyphens and cannot use the orvane- prefix";
inline constexpr std::string_view kInvalidThemeName = "theme name must contain 1 to 64 characters";

// Nothing when the theme passes; otherwise the message of the first rule
// that fails: schema version, then id, then name.
std::optional<std::string> validate_theme_definition(const ThemeDefinition& theme);

}  // namespace orvane
