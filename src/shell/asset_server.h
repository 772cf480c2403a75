#pragma once
// Serving the embedded page files: exact key lookup, brotli decompression per
// request, the content type by extension, and the content security policy
// with the build's script hashes for the page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "shell/app_context.h"

namespace orvane::shell {

struct ServedAsset {
  std::string key;
  std::string content_type;
  std::string bytes;
  std::string content_security_policy;  // empty for files other than pages
};

// The asset stored under `key`, or nullptr.
const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view key);

// Maps a request path ("/", "/index.html", "/assets/x.js?v=1") to a key.
// An unknown path that looks like a page route falls back to "/index.html",
// as single-page applications expect; an unknown file path is not found.
std::optional<std::string> resolve_asset_key(const EmbeddedAssets& assets, std::string_view request_path);

std::string content_type_for(std::string_view key);

// The policy the page is served under: the configured text followed by
// "; script-src 'self'" and every script hash.
std::string page_content_security_policy(const AppContext& context);

Expected<std::string> decompress_asset(const EmbeddedAsset& asset);

// Everything the web view needs to answer one request, or nullopt for 404.
Expected<std::optional<ServedAsset>> serve_asset(const AppContext& context, std::string_view request_path);

}  // namespace orvane::shell
