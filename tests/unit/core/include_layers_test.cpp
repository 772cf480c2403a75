// The folders of src/ are layers: core is the ground every other folder
// stands on, and app is the wiring on top that alone knows every domain. An
// include that runs the other way would tie the ground to what stands on it,
// so these tests read the include lines of the sources and name each one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(ORVANE_SOURCE_DIR) / "src";

// The first folder of a quoted include ("workspace" for
// `#include "workspace/file_tree.h"`); empty for any other line.
std::string included_folder(const std::string& line) {
  static const std::regex kQuotedInclude(R"(^\s*#\s*include\s*"([^"/]+)/)");
  std::smatch match;
  return std::regex_search(line, match, kQuotedInclude) ? match[1].str() : std::string();
}

bool is_source_file(const fs::path& path) {
  const auto extension = path.extension();
  return extension == ".h" || extension == ".cpp";
}

// Every include under src/<folder> of a folder in `forbidden`, one
// "file:line: text" entry each.
std::vector<std::string> includes_of(const std::string& folder, const std::set<std::string>& forbidden,
                                     int& files_read) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder)) {
    if (!entry.is_regular_file() || !is_source_file(entry.path())) continue;
    ++files_read;
    std::ifstream file(entry.path());
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
      if (forbidden.contains(included_folder(line))) {
        found.push_back(fs::relative(entry.path(), kSourceRoot).string() + ":" + std::to_string(number) + ": " +
                        line);
      }
    }
  }
  return found;
}

std::set<std::string> source_folders() {
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kSourceRoot)) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  return folders;
}

TEST(IncludeLayers, ReadsTheFolderOfQuotedIncludesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(#include "workspace/file_tree.h")", "workspace"},
      {R"(  #  include "knowledge/parser/link_scan.h" // why)", "knowledge"},
      {R"(#include"shell/app_builder.h")", "shell"},
      {R"(#include <nlohmann/json.hpp>)", ""},
      {R"(#include "local.h")", ""},
      {R"(// #include "plugins/plugin_manager.h")", ""},
      {R"(std::string text = "#include \"themes/x.h\"";)", ""},
  };
  for (const auto& [line, folder] : cases) EXPECT_EQ(included_folder(line), folder) << line;
}

TEST(IncludeLayers, CoreIncludesNoDomainHeader) {
  std::set<std::string> domains = source_folders();
  ASSERT_TRUE(domains.contains("core") && domains.contains("app")) << kSourceRoot;
  domains.erase("core");
  int files_read = 0;
  const auto found = includes_of("core", domains, files_read);
  EXPECT_GT(files_read, 5);
  EXPECT_TRUE(found.empty()) << "src/core includes from a folder above it:\n"
                             << ::testing::PrintToString(found);
}

TEST(IncludeLayers, OnlyTheWiringIncludesTheWiring) {
  for (const std::string& folder : source_folders()) {
    if (folder == "app") continue;
    int files_read = 0;
    const auto found = includes_of(folder, {"app"}, files_read);
    EXPECT_TRUE(found.empty()) << "src/" << folder << " includes the wiring:\n" << ::testing::PrintToString(found);
  }
}

}  // namespace
}  // namespace orvane
