/*
 * Answers page requests from a table of brotli-compressed embedded files. serve_asset turns the
 * request path into a key with resolve_asset_key, finds it with find_asset and expands it with
 * decompress_asset. content_type_for then picks the type by extension. Keys ending in .html also
 * carry the security policy built from the configured text and the build's script hashes.
 */
#include "shell/asset_server.h"

#include <algorithm>

#include <brotli/decode.h>

namespace orvane::shell {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// lower_bound only works if assets.files is sorted by key in ascending order. A key that falls
// between two entries lands on the next one, so the equality check is still needed.
const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view key) {
  auto it = std::lower_bound(assets.files.begin(), assets.files.end(), key,
                             [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
  if (it == assets.files.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> resolve_asset_key(const EmbeddedAssets& assets, std::string_view request_path) {
  // Query and fragment are cut first, so "/assets/x.js?v=1" looks up "/assets/x.js", and a bare
  // "?v=1" becomes empty and maps to the page.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") return std::string("/index.html");
  if (find_asset(assets, path)) return std::string(path);
  // A path without an extension in its last segment is a page route.
  std::string_view last = path.substr(path.rfind('/') + 1);
  // When there is no '/', npos + 1 is 0, so the whole path is the last segment.
  // "/settings/profile" has no dot in "profile" and becomes "/index.html" when the table holds it.
  // "/missing.png" has a dot and is not found.
  if (last.find('.') == std::string_view::npos && find_asset(assets, "/index.html")) {
    return std::string("/index.html");
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},       {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},        {".ico", "image/x-icon"},     {".woff2", "font/woff2"},
      {".woff", "font/woff"},       {".ttf", "font/ttf"},         {".txt", "text/plain"},
  };
  for (const auto& [extension, type] : kTypes) {
    // The first matching suffix wins; unlisted extensions and keys with none are served as
    // application/octet-stream.
    if (ends_with(key, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::string page_content_security_policy(const AppContext& context) {
  std::string policy = context.content_security_policy;
  policy += "; script-src 'self'";
  for (std::string_view hash : context.assets.script_hashes) {
    policy += ' ';
    policy += hash;
  }
  return policy;
}

Expected<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string bytes(asset.size, '\0');
  // The buffer is exactly the recorded size, so output that would overrun it or stops short is
  // reported as damage.
  std::size_t decoded_size = bytes.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.brotli.size(), asset.brotli.data(), &decoded_size, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
    return fail("embedded file " + std::string(asset.key) + " is damaged");
  }
  return bytes;
}

Expected<std::optional<ServedAsset>> serve_asset(const AppContext& context, std::string_view request_path) {
  auto key = resolve_asset_key(context.assets, request_path);
  if (!key) return std::optional<ServedAsset>{};
  const EmbeddedAsset* asset = find_asset(context.assets, *key);
  auto bytes = decompress_asset(*asset);
  if (!bytes) return fail(std::move(bytes).error());
  ServedAsset served;
  served.key = *key;
  served.content_type = content_type_for(*key);
  served.bytes = std::move(*bytes);
  if (ends_with(*key, ".html")) served.content_security_policy = page_content_security_policy(context);
  return std::optional<ServedAsset>(std::move(served));
}

}  // namespace orvane::shell
