/*
 * Fills the shell's AppContext from the compiled-in configuration constants and checks two of them
 * on the way: the development address must begin with the expected local address, and the version
 * must parse as three dot-separated numbers. The window icon is an RGBA array linked in under a C
 * name. The page files come from a generated function that embedded_page_assets forwards to. If a
 * constant fails a check, build_app_context returns an error instead of a context.
 */
#include "app/compiled_context.h"

#include <charconv>

#include "config/app_config.h"

// The array must hold kIconSize × kIconSize × 4 bytes, which is 4096 for a 32-pixel icon, because
// embedded_window_icon builds its span with exactly that length.
extern "C" const std::uint8_t orvane_window_icon_rgba[];

namespace orvane {
namespace generated {
shell::EmbeddedAssets embedded_page_assets();
}

namespace {

Status<> parse_version(std::string_view text, shell::PackageInfo& package) {
  int* parts[] = {&package.major, &package.minor, &package.patch};
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 3; ++i) {
    auto [next, error] = std::from_chars(cursor, end, *parts[i]);
    if (error != std::errc{} || (i < 2 && (next == end || *next != '.'))) return fail("invalid version " + std::string(text));
    // After the third number the cursor stays where that number ended, so the check that follows
    // rejects any trailing text, such as "1.2.3x".
    cursor = i < 2 ? next + 1 : next;
  }
  if (cursor != end) return fail("invalid version " + std::string(text));
  return done;
}

}  // namespace

shell::EmbeddedAssets embedded_page_assets() { return generated::embedded_page_assets(); }

shell::WindowIcon embedded_window_icon() {
  constexpr std::size_t kBytes = config::kIconSize * config::kIconSize * 4;
  return {config::kIconSize, config::kIconSize, {orvane_window_icon_rgba, kBytes}};
}

Expected<shell::AppContext> build_app_context(const shell::EmbeddedAssets& assets) {
  shell::AppContext context;
  context.product_name = config::kProductName;
  context.version = config::kVersion;
  context.identifier = config::kIdentifier;

  shell::WindowConfig& window = context.window;
  window.label = config::kWindowLabel;
  window.url = config::kWindowPage;
  window.title = config::kWindowTitle;
  window.width = config::kWindowWidth;
  window.height = config::kWindowHeight;
  window.min_width = config::kWindowMinWidth;
  window.min_height = config::kWindowMinHeight;

  context.content_security_policy = config::kContentSecurityPolicy;
  context.dev_url = config::kDevUrl;
  // rfind from position 0 compares only the start of the address, so any path after the port is
  // allowed.
  if (context.dev_url.rfind("http://localhost:1420", 0) != 0) return fail("invalid development address");
  context.frontend_dist = config::kFrontendDist;
  for (std::string_view icon : config::kBundleIcons) context.bundle_icons.emplace_back(icon);

  context.package.name = config::kPackageName;
  // On failure the partly filled context is dropped, and only the parser's text is returned.
  if (auto parsed = parse_version(config::kVersion, context.package); !parsed) return fail(parsed.error());
  context.package.authors = config::kPackageAuthors;
  context.package.description = config::kPackageDescription;
  context.package.package_name = config::kCratePackageName;

  context.capability.window = config::kWindowLabel;
  for (std::string_view command : config::kGrantedCommands) context.capability.allowed_commands.emplace_back(command);

  context.default_window_icon = embedded_window_icon();
  context.assets = assets;
  return context;
}

}  // namespace orvane
