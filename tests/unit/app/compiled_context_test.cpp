// The embedded page files and the context built from them.
#include "app/compiled_context.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "shell/asset_server.h"

namespace orvane {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Builds a policy source token over the raw bytes. The 32-byte SHA-256 digest base64-encodes to 44
// characters, so the token is 8 + 44 + 1 = 53 characters, the length checked for each embedded
// hash.
std::string script_hash(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  // 44 encoded characters plus the terminating NUL that EVP_EncodeBlock writes fit in 64 bytes.
  unsigned char encoded[64];
  const int size = EVP_EncodeBlock(encoded, digest, 32);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), size) + "'";
}

struct ContextFixture : ::testing::Test {
  shell::EmbeddedAssets assets = embedded_page_assets();
  shell::AppContext context = build_app_context(assets).value();
};

TEST_F(ContextFixture, HoldsTheIdentityAndTheWindow) {
  EXPECT_EQ(context.product_name, "Orvane");
  EXPECT_EQ(context.identifier, "com.orvane.markdown-browser");
  EXPECT_EQ(context.version, "0.1.0");
  EXPECT_EQ(std::tie(context.package.major, context.package.minor, context.package.patch), std::make_tuple(0, 1, 0));
  EXPECT_EQ(context.window.label, "main");
  EXPECT_EQ(context.window.title, "Orvane");
  EXPECT_EQ(std::tie(context.window.width, context.window.height), std::make_tuple(1200, 760));
  EXPECT_EQ(std::tie(context.window.min_width, context.window.min_height), std::make_tuple(760, 520));
  EXPECT_EQ(context.capability.window, "main");
  EXPECT_EQ(context.capability.allowed_commands, std::vector<std::string>{"plugin:dialog|open"});
  EXPECT_EQ(context.default_window_icon.width, 32);
  // 32 × 32 pixels at 4 bytes each gives 4096 bytes.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
  const auto& rgba = context.default_window_icon.rgba;
  bool has_transparent = false;
  // Starting at index 3 and stepping by 4 visits only the alpha byte of each pixel; one zero alpha
  // is enough.
  for (std::size_t i = 3; i < rgba.size(); i += 4) has_transparent |= rgba[i] == 0;
  EXPECT_TRUE(has_transparent);
}

TEST_F(ContextFixture, PolicyStartsWithTheFixedDirectivesAndAddsEveryScriptHash) {
  const std::string& policy = context.content_security_policy;
  // rfind from position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(policy.rfind("default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: ", 0), 0u);
  EXPECT_NE(policy.find("; connect-src ipc: "), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  // The stored policy ends without ';', which lets the served policy append "; script-src"
  // directly, as checked below.
  EXPECT_NE(policy.back(), ';');

  const std::string served = shell::page_content_security_policy(context);
  // The served policy is the stored one followed by the script-src directive; every embedded hash
  // must appear in it.
  EXPECT_EQ(served.rfind(policy + "; script-src 'self'", 0), 0u);
  for (std::string_view hash : assets.script_hashes) {
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_NE(served.find(hash), std::string::npos);
  }
}

TEST_F(ContextFixture, TableHasOnePageOneStyleSheetAndSortedKeys) {
  ASSERT_FALSE(assets.files.empty());
  std::size_t pages = 0, style_sheets = 0;
  for (std::size_t i = 0; i < assets.files.size(); ++i) {
    const auto& key = assets.files[i].key;
    EXPECT_EQ(key.front(), '/');
    if (i > 0) {
      // Strictly increasing keys prove both the byte order and that no key repeats.
      EXPECT_LT(assets.files[i - 1].key, key) << "keys in byte order, each once";
    }
    pages += key == "/index.html";
    style_sheets += ends_with(key, ".css");
  }
  EXPECT_EQ(pages, 1u);
  EXPECT_EQ(style_sheets, 1u);
}

TEST_F(ContextFixture, ScriptsAreHashedInKeyOrderOverTheirBytes) {
  std::vector<std::string> expected;
  for (const auto& file : assets.files) {
    // Hashes are taken over the decompressed bytes, in the table's key order, which is the order
    // script_hashes must follow.
    if (ends_with(file.key, ".js")) expected.push_back(script_hash(shell::decompress_asset(file).value()));
  }
  ASSERT_EQ(assets.script_hashes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(assets.script_hashes[i], expected[i]);
}

TEST_F(ContextFixture, EveryFileIsServedByteIdenticalToThePageBuild) {
  const std::filesystem::path dist = std::filesystem::path(ORVANE_SOURCE_DIR) / "ui" / "dist";
  std::set<const std::uint8_t*> stored;
  std::set<std::string> contents;
  for (const auto& file : assets.files) {
    // substr(1) drops the key's leading '/' to form the path below ui/dist.
    std::ifstream in(dist / std::string(file.key.substr(1)), std::ios::binary);
    std::stringstream on_disk;
    on_disk << in.rdbuf();
    auto served = shell::serve_asset(context, file.key);
    ASSERT_TRUE(served && *served) << file.key;
    EXPECT_EQ((*served)->bytes, on_disk.str()) << file.key;
    stored.insert(file.brotli.data());
    contents.insert(on_disk.str());
  }
  // Buffers are counted by address and contents by bytes; the counts match when files with equal
  // bytes point at one shared compressed buffer.
  EXPECT_EQ(stored.size(), contents.size()) << "identical files are stored once";
}

struct RequestCase {
  const char* path;
  // nullptr means the path must resolve to no key at all.
  const char* key;  // nullptr: not found
};

class RequestPaths : public ContextFixture, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestPaths, MapToKeys) {
  auto key = shell::resolve_asset_key(assets, GetParam().path);
  if (GetParam().key) {
    ASSERT_TRUE(key) << GetParam().path;
    EXPECT_EQ(*key, GetParam().key);
  } else {
    EXPECT_FALSE(key) << GetParam().path;
  }
}

// Query and fragment are ignored, an empty path and an unknown route such as /some/route lead to
// the page, and a missing script or a path climbing with ".." resolves to nothing.
INSTANTIATE_TEST_SUITE_P(Table, RequestPaths,
                         ::testing::Values(RequestCase{"/", "/index.html"}, RequestCase{"", "/index.html"},
                                           RequestCase{"/index.html", "/index.html"},
                                           RequestCase{"/index.html?x=1#y", "/index.html"},
                                           RequestCase{"/some/route", "/index.html"},
                                           RequestCase{"/assets/missing.js", nullptr},
                                           RequestCase{"/../etc/passwd.txt", nullptr}));

TEST(AssetServer, ContentTypesAndPolicyOnlyOnPages) {
  EXPECT_EQ(shell::content_type_for("/index.html"), "text/html");
  EXPECT_EQ(shell::content_type_for("/assets/a.js"), "text/javascript");
  EXPECT_EQ(shell::content_type_for("/assets/a.css"), "text/css");
  EXPECT_EQ(shell::content_type_for("/assets/KaTeX_Main-Regular.woff2"), "font/woff2");
  EXPECT_EQ(shell::content_type_for("/assets/x.bin"), "application/octet-stream");

  auto assets = embedded_page_assets();
  auto context = build_app_context(assets).value();
  auto page = shell::serve_asset(context, "/");
  ASSERT_TRUE(page && *page);
  EXPECT_EQ((*page)->content_security_policy, shell::page_content_security_policy(context));
  // Only the first asset other than the page is checked; the break ends the loop after it.
  for (const auto& file : assets.files) {
    if (file.key == "/index.html") continue;
    auto served = shell::serve_asset(context, file.key);
    ASSERT_TRUE(served && *served);
    EXPECT_TRUE((*served)->content_security_policy.empty());
    break;
  }
}

TEST(AssetServer, DamagedDataIsAnErrorNotACrash) {
  static const std::uint8_t garbage[] = {0xFF, 0x00, 0x13, 0x37};
  // Four bytes that are not valid compressed data: decompression must report an error rather than
  // crash.
  shell::EmbeddedAsset asset{"/x.js", garbage, 10};
  EXPECT_FALSE(shell::decompress_asset(asset));
}

}  // namespace
}  // namespace orvane
