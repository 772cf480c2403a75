#pragma once
// AppContext: everything the shell needs to run Orvane that is not code —
// identity, the window, the security policy, package information, the
// default window icon, the embedded page files with their script hashes and
// the permission grant. It is built once from compiled-in constants.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

struct WindowConfig {
  std::string label;
  std::string url;  // the page, relative to the application origin
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool centered = true;
  bool visible = true;
  bool decorations = true;
  bool file_drop_enabled = true;
};

struct PackageInfo {
  std::string name;
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

// One embedded page file: its key ("/index.html", "/assets/…") and its
// brotli-compressed bytes. Identical files point at one stored copy.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
  std::size_t size = 0;  // decompressed size
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> files;   // sorted by key, byte order
  std::span<const std::string_view> script_hashes;  // one per script, key order
};

// The one resolved capability: which shell plug-in commands the window may
// call, and only while it shows a page of the application origin.
struct Capability {
  std::string window;
  std::vector<std::string> allowed_commands;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  std::string content_security_policy;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  PackageInfo package;
  WindowIcon default_window_icon;
  EmbeddedAssets assets;
  Capability capability;
};

}  // namespace orvane::shell
