// Files far larger than the memory the process may use: every reader must
// answer with its own failure (or skip the file) instead of ending the
// process. Each case runs in a forked child whose address space is capped
// with RLIMIT_AS, so a reader that trusts a reported size fails at once and
// cheaply, and the machine's memory is never at stake.
//
// This program is built without the address sanitizer, which reserves
// terabytes of address space at start and so cannot run under such a cap.

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "knowledge/document_text.h"
#include "knowledge/index_rebuild.h"
#include "persistence/database_setup.h"
#include "plugins/plugin_commands.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_preferences.h"
#include "records/record_files.h"
#include "test_support.h"
#include "themes/theme_store.h"
#include "workspace/workspace_commands.h"
#include "workspace/workspace_state.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr rlim_t kAddressSpaceCap = rlim_t{1} << 30;  // 1 GiB
constexpr off_t kHugeSize = off_t{100} << 30;         // 100 GiB, sparse

// Runs `work` in a child limited to kAddressSpaceCap and returns the text it
// produced, or how the child ended when it produced none.
std::string run_with_memory_cap(const std::function<std::string()>& work) {
  return testing::run_in_child(
      [] {
        const rlimit cap{kAddressSpaceCap, kAddressSpaceCap};
        return setrlimit(RLIMIT_AS, &cap) == 0;
      },
      work);
}

template <class T>
std::string text_of(const Expected<T>& result) {
  return result ? "ok" : result.error();
}

class HugeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space cap";
#endif
    huge_ = make_huge(files_.path() / "huge.json");
    make_huge(files_.path() / "plugins" / "preferences.json");
    fs::create_directories(files_.path() / "themes");
    files_.write("notes/a.md", "[[b]] [[huge]]");
    files_.write("notes/b.md", "# B\n[[a]]");
    make_huge(files_.path() / "notes" / "huge.md");
  }

  fs::path make_huge(const fs::path& path) const {
    files_.write(path.lexically_relative(files_.path()).string(), "{}");
    EXPECT_EQ(truncate(path.c_str(), kHugeSize), 0);
    return path;
  }

  TempDir files_;
  fs::path huge_;
};

TEST_F(HugeFiles, TheCapHolds) {
  EXPECT_EQ(run_with_memory_cap([] {
              try {
                std::string too_much(std::size_t{2} << 30, 'x');
                return std::string("not capped");
              } catch (const std::bad_alloc&) {
                return std::string("capped");
              }
            }),
            "capped");
}

struct HugeCase {
  const char* name;
  std::function<std::string(const fs::path& files)> work;
  const char* expected;
};

class HugeFileReaders : public HugeFiles, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeFileReaders, FailAsTheirOperationAndNeverEndTheProcess) {
  const fs::path files = files_.path();
  EXPECT_EQ(run_with_memory_cap([&] { return GetParam().work(files); }), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , HugeFileReaders,
    ::testing::Values(
        HugeCase{"PreferencesFile",
                 [](const fs::path& files) { return text_of(read_plugin_preferences(files / "plugins")); },
                 "File too large (os error 27)"},
        HugeCase{"PluginListing",
                 [](const fs::path& files) {
                   auto manager = create_plugin_manager(files / "plugins");
                   return manager ? text_of(list_plugin_entries(**manager)) : manager.error();
                 },
                 "File too large (os error 27)"},
        HugeCase{"PluginInstallReadingPreferences",
                 [](const fs::path& files) {
                   auto manager = create_plugin_manager(files / "plugins");
                   const auto source = files / "notes.json";
                   FILE* out = fopen(source.c_str(), "w");
                   fputs(R"({"schemaVersion": 1, "id": "notes", "name": "Notes", "version": "1.0.0", )"
                         R"("description": "Notes", "author": "Someone"})",
                         out);
                   fclose(out);
                   return manager ? text_of(add_plugin(**manager, source.string())) : manager.error();
                 },
                 "File too large (os error 27)"},
        // Without a ceiling the buffer grows with what arrives, until memory
        // runs out: that too is the read's failure.
        HugeCase{"RecordReadGrowingUntilMemoryRunsOut",
                 [](const fs::path& files) {
                   auto read = read_if_regular_file(files / "huge.json", std::size_t{1} << 40);
                   return read ? std::string("ok") : read.error();
                 },
                 "Cannot allocate memory (os error 12)"},
        HugeCase{"ThemeSource",
                 [](const fs::path& files) { return text_of(read_theme_file(files / "huge.json")); },
                 "theme must be a JSON file smaller than 64 KB"},
        HugeCase{"PluginSource",
                 [](const fs::path& files) { return text_of(read_plugin_file(files / "huge.json")); },
                 "plugin must be a JSON file smaller than 128 KB"},
        HugeCase{"DocumentText",
                 [](const fs::path& files) {
                   const FileDescriptor root = knowledge::open_root_folder(files / "notes");
                   std::string text;
                   return std::string(knowledge::read_document_text(root.get(), "huge.md", text) ? "read"
                                                                                                  : "skipped");
                 },
                 "skipped"},
        HugeCase{"IndexRebuild",
                 [](const fs::path& files) {
                   auto database = persistence::open_database(files / "data");
                   if (!database) return database.error();
                   WorkspaceState state;
                   auto opened = open_workspace((files / "notes").string(), state, **database);
                   if (!opened) return opened.error().message;
                   auto stats = rebuild_knowledge_index(state, **database);
                   if (!stats) return stats.error().message;
                   return std::to_string(opened->markdown_count) + " files, " +
                          std::to_string(stats->documents_indexed) + " indexed, " +
                          std::to_string(stats->resolved) + " resolved";
                 },
                 "3 files, 2 indexed, 3 resolved"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
