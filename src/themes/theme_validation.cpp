/*
 * Checks a parsed theme's schema version, id and name in turn, and returns the message of the
 * first rule that fails.
 */
#include "themes/theme_validation.h"

#include "records/text_rules.h"

namespace orvane {
namespace {

constexpr std::size_t kMaxIdBytes = 48;
constexpr std::size_t kMaxNameCharacters = 64;
// Reserved for the page's built-in themes.
constexpr std::string_view kReservedPrefix = "orvane-";

}  // namespace

std::optional<std::string> validate_theme_definition(const ThemeDefinition& theme) {
  if (theme.schema_version != 1) return std::string(kUnsupportedThemeSchema);
  if (!is_lowercase_id(theme.id, kMaxIdBytes) || theme.id.starts_with(kReservedPrefix)) {
    return std::string(kInvalidThemeId);
  }
  // Characters are counted after trimming, so a name made only of spaces counts as 0 and fails.
  const std::size_t name_length = count_characters(trim_white_space(theme.name));
  if (name_length == 0 || name_length > kMaxNameCharacters) return std::string(kInvalidThemeName);
  return std::nullopt;
}

}  // namespace orvane
