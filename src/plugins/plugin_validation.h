#pragma once
// The rules every plugin manifest passes before it is installed or listed.
// Each check returns nothing on success or the message of the first rule
// that fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/plugin_records.h"

namespace orvane {

inline constexpr std::size_t kMaxCallouts = 24;

// 1 to `max` characters, no leading or trailing White_Space, no character
// below U+0020 or from U+007F to U+009F: "{label} must contain 1 to {max}
// safe characters".
std::optional<std::string> validate_safe_text(std::string_view value, std::string_view label, std::size_t max);

// 1 to 48 bytes of `a`-`z`, `0`-`9`, `-`, and not "preferences". Checked
// before any path is built from an id.
std::optional<std::string> validate_plugin_id(std::string_view id);

// 1 to 32 bytes of `a`-`z`, `0`-`9`, `-`.
std::optional<std::string> validate_callout_id(std::string_view id);

// Schema version, id, name, version (safe text, then its characters),
// description, author, the callout count, then each callout's id, label and
// uniqueness in list order.
std::optional<std::string> validate_plugin_manifest(const PluginManifest& manifest);

}  // namespace orvane
