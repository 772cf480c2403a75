/*
 * Finds the per-user data directory for an identifier. XDG_DATA_HOME is used when it is an
 * absolute path; otherwise HOME/.local/share is used, with the password database consulted when
 * HOME is unset or relative. The identifier is appended as the last segment.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "shell/app_builder.h"

namespace orvane::shell {

Expected<std::filesystem::path> resolve_app_data_dir(std::string_view identifier) {
  std::filesystem::path base;
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && data_home[0] == '/') {
    base = data_home;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* entry = getpwuid(getuid());
      home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return fail("unable to resolve the home directory");
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return base / std::string(identifier);
}

}  // namespace orvane::shell
