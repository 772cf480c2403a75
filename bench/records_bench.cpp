// The strict record reader and the plugin listing, each beside a floor
// measured in the same run: nlohmann's DOM parse of the same bytes for the
// reader, and plain reads of the same files for the listing.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugins/plugin_manager.h"
#include "plugins/plugin_preferences.h"
#include "themes/theme_records.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of several rounds, in microseconds per call.
double time_per_call(int calls, const std::function<void()>& body) {
  // The best of seven rounds is kept: the fastest round is the one least disturbed by other work.
  // Each round's total is divided by calls, so 2,000 calls in 4,000 us give 2.00 us.
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body();
    const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
    best = std::min(best, elapsed);
  }
  return best;
}

void report(const char* what, double measured, double floor) {
  // The ratio is measured over floor, so 1.50 means half again as long as the floor.
  std::printf("%-44s %10.2f us  floor %10.2f us  ratio %.2f\n", what, measured, floor, measured / floor);
}

orvane::PluginManifest large_manifest(int index) {
  orvane::PluginManifest manifest;
  manifest.schema_version = 1;
  // The index makes each id and name distinct across the 64 files written below.
  manifest.id = std::string("plugin-").append(std::to_string(index));
  manifest.name = std::string("Plugin ").append(std::to_string(index));
  manifest.version = "1.0.0";
  // A 200-character description and 24 callouts give the reader many fields to check on every
  // call.
  manifest.description = std::string(200, 'd');
  manifest.author = "Bench";
  for (int i = 0; i < 24; ++i) {
    manifest.contributes.callouts.push_back(
        {std::string("c").append(std::to_string(index)).append("-").append(std::to_string(i)), "Label",
         orvane::CalloutIcon::kTip, {1, 2, 3}});
  }
  return manifest;
}

std::string read_plain(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  // The whole file is read through rdbuf with no parsing, the plain work the listing is compared
  // with.
  return content.str();
}

}  // namespace

int main() {
  const std::string manifest_text = orvane::serialize_plugin_manifest_pretty(large_manifest(0));
  // Every call adds to sink so its result is used. main returns 1 if sink is still 0.
  std::size_t sink = 0;
  const double reader = time_per_call(2000, [&] { sink += orvane::deserialize_plugin_manifest(manifest_text)->id.size(); });
  // The floor parses the same pretty-printed text into a DOM, with no validation and no mapping
  // into a manifest.
  const double dom = time_per_call(2000, [&] { sink += nlohmann::json::parse(manifest_text).size(); });
  report("strict read of a 24-callout manifest", reader, dom);

  char pattern[] = "/tmp/orvane-bench-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 64; ++i) {
    files.push_back(dir / std::string("plugin-").append(std::to_string(i)).append(".json"));
    std::ofstream(files.back(), std::ios::binary) << orvane::serialize_plugin_manifest_pretty(large_manifest(i));
  }
  // Only 20 calls per round, since each call reads all 64 files.
  const double listing = time_per_call(20, [&] { sink += orvane::load_installed_plugins(dir)->size(); });
  const double plain = time_per_call(20, [&] {
    for (const auto& file : files) sink += read_plain(file).size();
  });
  report("listing 64 plugins (read, validate, sort)", listing, plain);
  std::filesystem::remove_all(dir);
  return sink == 0 ? 1 : 0;
}
