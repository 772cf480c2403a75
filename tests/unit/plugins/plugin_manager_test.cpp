/*
 * Exercises the plugin manager against a temporary data/plugins folder, where preferences.json
 * keeps the enabled set beside the plugin files. It covers installing a manifest from any source
 * path, listing, enabling and disabling, and uninstalling. Most tests arrange state by writing
 * files straight into the folder, then call the public functions. They check returned errors, the
 * sorted folder contents, exact file bytes, and inode numbers that show whether a file was
 * replaced. Later tests cover damaged or unusual preference files, stray temporaries and links, a
 * poisoned lock and concurrent writers.
 */
#include "plugins/plugin_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "plugins/plugin_preferences.h"
#include "test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// OS-style message expected wherever a needed file does not exist.
constexpr const char* kNotFound = "No such file or directory (os error 2)";

// Builds a manifest with fixed version, description and author; callouts is a comma-separated id
// list, and when it is empty no contributes key is written.
std::string manifest_json(const std::string& id, const std::string& name, const std::string& callouts = "") {
  std::string json = R"({"schemaVersion": 1, "id": ")" + id + R"(", "name": ")" + name +
                     R"(", "version": "1.0.0", "description": "A plugin", "author": "Someone")";
  if (!callouts.empty()) {
    json += R"(, "contributes": {"callouts": [)";
    std::size_t start = 0;
    bool first = true;
    // For "note,tip" the first pass cuts "note" at index 4 and moves start to 5; find then returns
    // npos, clamped to 8, giving "tip" and start 9, which ends the loop. The <= test lets the last
    // item, which has no trailing comma, be emitted.
    while (start <= callouts.size()) {
      const std::size_t comma = std::min(callouts.find(',', start), callouts.size());
      if (!first) json += ", ";
      json += R"({"id": ")" + callouts.substr(start, comma - start) +
              R"(", "label": "Label", "icon": "note", "color": [1, 2, 3]})";
      first = false;
      start = comma + 1;
    }
    json += "]}";
  }
  return json + "}";
}

// Reads raw bytes so the exact on-disk formatting can be compared.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// directory_iterator gives no fixed order, so the names are sorted before comparison.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PluginManagerTest : public ::testing::Test {
 protected:
  // The plugins folder sits at data/plugins under the temp folder, so the data/plugins/... paths
  // given to dir_.write land in the manager's folder.
  void SetUp() override {
    auto created = create_plugin_manager(dir_.path() / "data" / "plugins");
    ASSERT_TRUE(created) << created.error();
    manager_ = std::move(created).value();
  }
  fs::path plugins() const { return manager_->plugins_dir(); }
  // Sources go to their own folder, apart from the plugins folder.
  fs::path source(const std::string& name, const std::string& content) const {
    return dir_.write("sources/" + name, content);
  }
  // The source is named id.src, not id.json, so the tests also show that the stored file takes its
  // name from the manifest id.
  Expected<InstalledPlugin> install(const std::string& id, const std::string& name, const std::string& callouts = "") {
    return install_plugin_file(*manager_, source(id + ".src", manifest_json(id, name, callouts)));
  }
  // name:enabled for each listed plugin, in list order.
  std::string listing() {
    // A failed listing becomes text starting with "error: ", so success and failure compare as one
    // string.
    auto listed = list_installed_plugins(*manager_);
    if (!listed) return "error: " + listed.error();
    std::string out;
    for (const auto& plugin : *listed) {
      out += (out.empty() ? "" : " ") + plugin.manifest.id + ":" + (plugin.enabled ? "on" : "off");
    }
    return out;
  }

  TempDir dir_;
  std::unique_ptr<PluginManager> manager_;
};

TEST_F(PluginManagerTest, WithoutPreferencesEveryPluginIsDisabledAndNothingIsWritten) {
  // With no preferences.json every plugin lists as off, and listing does not create that file.
  dir_.write("data/plugins/one.json", manifest_json("one", "One"));
  EXPECT_EQ(listing(), "one:off");
  EXPECT_EQ(folder_entries(plugins()), std::vector<std::string>{"one.json"});
}

TEST_F(PluginManagerTest, InstallStoresTheNormalisedManifestUnderItsIdAndEnablesIt) {
  // The source name "anything" is ignored. The manifest is stored as notes.json in pretty,
  // normalised form, with an empty callouts list even though the source had no contributes key,
  // and the new plugin is enabled.
  auto installed = install_plugin_file(*manager_, source("anything", manifest_json("notes", "Notes")));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_TRUE(installed->enabled);
  EXPECT_TRUE(installed->manifest.contributes.callouts.empty());
  EXPECT_EQ(folder_entries(plugins()), (std::vector<std::string>{"notes.json", "preferences.json"}));
  EXPECT_EQ(read_file(plugins() / "notes.json"), serialize_plugin_manifest_pretty(installed->manifest));
  EXPECT_NE(read_file(plugins() / "notes.json").find("\"contributes\": {\n    \"callouts\": []\n  }"),
            std::string::npos);
  EXPECT_EQ(read_file(plugins() / "preferences.json"),
            "{\n  \"schemaVersion\": 1,\n  \"enabled\": [\n    \"notes\"\n  ]\n}");
  EXPECT_EQ(listing(), "notes:on");
}

TEST_F(PluginManagerTest, SourceSizeLimitIsInclusiveAndFoldersAreRejected) {
  std::string exact = manifest_json("big", "Big");
  // Space padding keeps the JSON valid while reaching exactly kMaxPluginFileBytes, which is
  // accepted; one byte more is refused.
  exact.resize(kMaxPluginFileBytes, ' ');
  EXPECT_TRUE(install_plugin_file(*manager_, source("exact", exact)));
  EXPECT_EQ(install_plugin_file(*manager_, source("over", exact + " ")).error(), kPluginTooLarge);
  // A folder given as the source is reported as too large, while a missing path gives the OS
  // not-found error.
  EXPECT_EQ(install_plugin_file(*manager_, dir_.path()).error(), kPluginTooLarge);
  EXPECT_EQ(install_plugin_file(*manager_, dir_.path() / "missing").error(), kNotFound);
}

TEST_F(PluginManagerTest, SixtyFourPluginsAreTheLimitButReinstallsPass) {
  PluginPreferences preferences;
  // 64 plugins on disk, all enabled except p7, fill the limit.
  for (int i = 0; i < 64; ++i) {
    const std::string id = "p" + std::to_string(i);
    dir_.write("data/plugins/" + id + ".json", manifest_json(id, "Plugin " + std::to_string(i)));
    if (i != 7) preferences.enabled.insert(id);
  }
  ASSERT_TRUE(write_plugin_preferences(plugins(), preferences));
  const auto before = folder_entries(plugins());
  const std::string preferences_before = read_file(plugins() / "preferences.json");

  // A new id is refused, and neither the folder nor preferences.json changes.
  EXPECT_EQ(install("extra", "Extra").error(), "at most 64 plugins may be installed");
  EXPECT_EQ(folder_entries(plugins()), before);
  EXPECT_EQ(read_file(plugins() / "preferences.json"), preferences_before);

  // Reinstalling an existing id does not count toward the limit and enables it, so all 64 end up
  // enabled with the same set of files.
  auto reinstalled = install("p7", "Renamed");
  ASSERT_TRUE(reinstalled) << reinstalled.error();
  EXPECT_TRUE(reinstalled->enabled);
  EXPECT_EQ(folder_entries(plugins()), before);
  auto listed = list_installed_plugins(*manager_);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 64u);
  EXPECT_TRUE(std::all_of(listed->begin(), listed->end(), [](const InstalledPlugin& p) { return p.enabled; }));
}

TEST_F(PluginManagerTest, SixtyThirdPluginPlusANewOneMakesSixtyFour) {
  // No preferences file exists yet, and preferences.json is not counted later: 63 plus last makes
  // 64, and the next install is refused.
  for (int i = 0; i < 63; ++i) {
    dir_.write("data/plugins/p" + std::to_string(i) + ".json", manifest_json("p" + std::to_string(i), "P"));
  }
  EXPECT_TRUE(install("last", "Last"));
  EXPECT_EQ(install("one-more", "One more").error(), "at most 64 plugins may be installed");
}

TEST_F(PluginManagerTest, CalloutIdsConflictWithEveryOtherPluginEnabledOrNot) {
  ASSERT_TRUE(install("first", "First", "note,tip"));
  // first is disabled before the clash, showing that disabled plugins still own their callout ids.
  ASSERT_TRUE(set_plugin_enabled_in_store(*manager_, "first", false));
  // second lists warn, tip, note; tip is the first id that clashes, so it is the one named, and no
  // file is added.
  EXPECT_EQ(install("second", "Second", "warn,tip,note").error(),
            "callout id 'tip' is already contributed by plugin 'first'");
  EXPECT_EQ(folder_entries(plugins()), (std::vector<std::string>{"first.json", "preferences.json"}));
  EXPECT_TRUE(install("first", "First", "note,tip")) << "a re-install does not conflict with itself";
  // The re-install also enables first again.
  EXPECT_EQ(listing(), "first:on");
}

TEST_F(PluginManagerTest, EnableAndDisableRewriteOnlyTheEnabledSet) {
  ASSERT_TRUE(install("alpha", "Alpha"));
  ASSERT_TRUE(install("beta", "beta"));
  ASSERT_TRUE(set_plugin_enabled_in_store(*manager_, "alpha", false));
  EXPECT_EQ(listing(), "alpha:off beta:on");
  // Enabling the already enabled beta still rewrites preferences.json, which leaves alpha out
  // because alpha is disabled.
  ASSERT_TRUE(set_plugin_enabled_in_store(*manager_, "beta", true));
  EXPECT_EQ(read_file(plugins() / "preferences.json"),
            "{\n  \"schemaVersion\": 1,\n  \"enabled\": [\n    \"beta\"\n  ]\n}");
  ASSERT_TRUE(set_plugin_enabled_in_store(*manager_, "alpha", true));
  EXPECT_EQ(listing(), "alpha:on beta:on");
}

TEST_F(PluginManagerTest, PreferencesAreRewrittenInFullAndKeepUnknownIds) {
  ASSERT_TRUE(install("notes", "Notes"));
  // A hand-written file without schemaVersion, holding an unknown id and a duplicate, is accepted.
  dir_.write("data/plugins/preferences.json", R"({"enabled": ["zz-gone", "notes", "notes"]})");
  struct stat before {};
  ASSERT_EQ(::stat((plugins() / "preferences.json").c_str(), &before), 0);
  ASSERT_TRUE(set_plugin_enabled_in_store(*manager_, "notes", true));
  struct stat after {};
  ASSERT_EQ(::stat((plugins() / "preferences.json").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "an unchanged set is still written";
  // The rewrite drops the duplicate, keeps zz-gone, writes the ids sorted and adds schemaVersion.
  EXPECT_EQ(read_file(plugins() / "preferences.json"),
            "{\n  \"schemaVersion\": 1,\n  \"enabled\": [\n    \"notes\",\n    \"zz-gone\"\n  ]\n}");
}

TEST_F(PluginManagerTest, IdsAreCheckedBeforeAnyPathIsBuilt) {
  dir_.write("data/x.json", manifest_json("x", "Outside"));
  // Each bad id is refused by both functions, so ../x never reaches data/x.json and nothing
  // appears in the plugins folder.
  const std::pair<std::string, std::string> cases[] = {
      {"preferences", "plugin id is reserved"},
      {"../x", "plugin id must contain lowercase letters, numbers, or hyphens"},
      {"a/b", "plugin id must contain lowercase letters, numbers, or hyphens"},
      {"", "plugin id must contain lowercase letters, numbers, or hyphens"},
  };
  for (const auto& [id, message] : cases) {
    EXPECT_EQ(set_plugin_enabled_in_store(*manager_, id, true).error(), message) << id;
    EXPECT_EQ(uninstall_plugin_file(*manager_, id).error(), message) << id;
  }
  EXPECT_TRUE(fs::exists(dir_.path() / "data" / "x.json"));
  EXPECT_TRUE(folder_entries(plugins()).empty());
}

TEST_F(PluginManagerTest, HandPlacedFilesAreListedUnderTheirManifestId) {
  // The listing uses the id inside other.json, but operations by id look for ocean.json, so
  // enabling ocean first finds no file.
  dir_.write("data/plugins/other.json", manifest_json("ocean", "Ocean"));
  EXPECT_EQ(listing(), "ocean:off");
  EXPECT_EQ(set_plugin_enabled_in_store(*manager_, "ocean", true).error(), kNotFound);
  dir_.write("data/plugins/ocean.json", manifest_json("sea", "Sea"));
  // Once ocean.json exists but names sea, both enable and uninstall refuse it.
  EXPECT_EQ(set_plugin_enabled_in_store(*manager_, "ocean", true).error(),
            "plugin manifest id does not match its file");
  EXPECT_EQ(uninstall_plugin_file(*manager_, "ocean").error(), "plugin manifest id does not match its file");
}

TEST_F(PluginManagerTest, UninstallRemovesTheFileAndTheIdAndFailsTheSecondTime) {
  ASSERT_TRUE(install("notes", "Notes"));
  ASSERT_TRUE(uninstall_plugin_file(*manager_, "notes"));
  // After uninstall only preferences.json remains, with an empty enabled array.
  EXPECT_EQ(folder_entries(plugins()), std::vector<std::string>{"preferences.json"});
  EXPECT_EQ(read_file(plugins() / "preferences.json"), "{\n  \"schemaVersion\": 1,\n  \"enabled\": []\n}");
  struct stat before {};
  ASSERT_EQ(::stat((plugins() / "preferences.json").c_str(), &before), 0);
  // The second uninstall fails on the missing file, and the unchanged inode shows preferences.json
  // was not rewritten.
  EXPECT_EQ(uninstall_plugin_file(*manager_, "notes").error(), kNotFound);
  struct stat after {};
  ASSERT_EQ(::stat((plugins() / "preferences.json").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "preferences.json was rewritten";
}

TEST_F(PluginManagerTest, AFolderNamedLikeAPluginFileIsNeverRemoved) {
  fs::create_directories(plugins() / "box.json");
  // A directory at box.json is refused with the same too-large error that install gives for a
  // folder source, and the listing ignores it.
  EXPECT_EQ(uninstall_plugin_file(*manager_, "box").error(), kPluginTooLarge);
  EXPECT_TRUE(fs::is_directory(plugins() / "box.json"));
  EXPECT_EQ(listing(), "");
}

TEST_F(PluginManagerTest, ListingSkipsEverythingButValidJsonPluginFiles) {
  // The skipped entries are an upper-case extension, a .tmp file, a bare .json name, broken JSON,
  // the reserved id and a file name with a raw 0xFF byte.
  dir_.write("data/plugins/upper.JSON", manifest_json("upper", "Upper"));
  dir_.write("data/plugins/notes.tmp", manifest_json("tmp", "Tmp"));
  dir_.write("data/plugins/.json", manifest_json("dot", "Dot"));
  dir_.write("data/plugins/broken.json", "{");
  dir_.write("data/plugins/invalid.json", manifest_json("preferences", "Reserved"));
  dir_.write(std::string("data/plugins/bad\xFFname.json"), manifest_json("latin", "Latin"));
  dir_.write("data/plugins/b.json", manifest_json("b", "Same"));
  dir_.write("data/plugins/a.json", manifest_json("a", "Same"));
  dir_.write("data/plugins/c.json", manifest_json("c", "Alpha"));
  // Order follows the manifest names, so c (Alpha) comes first; a and b share the name Same and
  // appear as a then b, although b was written first.
  EXPECT_EQ(listing(), "c:off a:off b:off");
}

TEST_F(PluginManagerTest, ADamagedPreferencesFileFailsEveryOperationAlike) {
  ASSERT_TRUE(install("notes", "Notes"));
  // Each damaged file makes listing, install and enable fail with the same parse or version
  // message.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"schemaVersion": 2})", "unsupported plugin preferences version"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"enabled": [1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
  };
  for (const auto& [content, message] : cases) {
    dir_.write("data/plugins/preferences.json", content);
    EXPECT_EQ(listing(), "error: " + message);
    EXPECT_EQ(install("other", "Other").error(), message);
    EXPECT_EQ(set_plugin_enabled_in_store(*manager_, "notes", true).error(), message);
  }
  // Uninstall deletes the plugin file before it reads the preferences.
  EXPECT_EQ(uninstall_plugin_file(*manager_, "notes").error(), cases[2].second);
  // The file is gone even though the call failed on the third damaged content, which is still in
  // place after the loop.
  EXPECT_FALSE(fs::exists(plugins() / "notes.json"));
}

TEST_F(PluginManagerTest, PreferencesThatAreNotARegularFileFailWithoutBlockingOrBeingReplaced) {
  // The FIFO is refused as an invalid argument, so reading it never waits for a writer that does
  // not exist.
  ASSERT_EQ(::mkfifo((plugins() / "preferences.json").c_str(), 0600), 0);
  dir_.write("data/plugins/one.json", manifest_json("one", "One"));
  const std::string refused = "Invalid argument (os error 22)";
  EXPECT_EQ(listing(), "error: " + refused);
  auto enabled = set_plugin_enabled_in_store(*manager_, "one", true);
  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error(), refused);
  // The failed enable does not replace the FIFO with a regular file.
  EXPECT_TRUE(fs::is_fifo(plugins() / "preferences.json"));
  fs::remove(plugins() / "preferences.json");
  fs::create_directories(plugins() / "preferences.json");
  // A directory in its place fails with the OS is-a-directory error.
  EXPECT_EQ(listing(), "error: Is a directory (os error 21)");
  // A link that leads nowhere cannot be examined: the file counts as absent.
  fs::remove(plugins() / "preferences.json");
  fs::create_symlink(dir_.path() / "nowhere", plugins() / "preferences.json");
  // With preferences treated as absent, one lists as off, as in the first test.
  EXPECT_EQ(listing(), "one:off");
}

TEST_F(PluginManagerTest, WritesReplaceAStaleTemporaryAndIgnoreAPlantedLink) {
  ASSERT_TRUE(install("notes", "Notes"));
  // A stale preferences.tmp sits in the folder, and notes.tmp is a link to a file outside it.
  dir_.write("data/plugins/preferences.tmp", "stale");
  const auto outside = dir_.write("outside.txt", "keep");
  fs::create_symlink(outside, plugins() / "notes.tmp");
  ASSERT_TRUE(install("notes", "Notes Again"));
  ASSERT_TRUE(set_plugin_enabled_in_store(*manager_, "notes", false));
  // The writes succeed, the outside file is unchanged and neither .tmp entry remains.
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_EQ(folder_entries(plugins()), (std::vector<std::string>{"notes.json", "preferences.json"}));
  EXPECT_EQ(listing(), "notes:off");
}

TEST_F(PluginManagerTest, AnOperationEndingAbnormallyPoisonsTheLockForGood) {
  ASSERT_TRUE(install("notes", "Notes"));
  // locked runs the callable under the manager's lock, and the exception passes through to the
  // caller.
  EXPECT_THROW(manager_->locked([]() -> Status<> { throw std::runtime_error("fault"); }), std::runtime_error);
  const std::string poisoned = build_poisoned_lock_error();
  EXPECT_EQ(poisoned, "plugin manager lock is poisoned");
  EXPECT_EQ(listing(), "error: " + poisoned);
  // Every later operation fails with the poisoned message, and because uninstall is refused,
  // notes.json stays in place.
  EXPECT_EQ(install("other", "Other").error(), poisoned);
  EXPECT_EQ(set_plugin_enabled_in_store(*manager_, "notes", false).error(), poisoned);
  EXPECT_EQ(uninstall_plugin_file(*manager_, "notes").error(), poisoned);
  EXPECT_TRUE(fs::exists(plugins() / "notes.json"));
}

TEST_F(PluginManagerTest, ConcurrentOperationsDoNotInterleaveTheirPreferenceWrites) {
  for (int i = 0; i < 8; ++i) {
    dir_.write("data/plugins/p" + std::to_string(i) + ".json", manifest_json("p" + std::to_string(i), "P"));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Eight threads each enable a different plugin, and each call writes the full set, so a final
    // count of 8 shows no update was lost to another thread.
    threads.emplace_back([this, i] { (void)set_plugin_enabled_in_store(*manager_, "p" + std::to_string(i), true); });
  }
  for (auto& thread : threads) thread.join();
  auto preferences = read_plugin_preferences(plugins());
  ASSERT_TRUE(preferences);
  EXPECT_EQ(preferences->enabled.size(), 8u);
}

}  // namespace
}  // namespace orvane
