/*
 * Exercises the theme store against a fresh temporary folder: the fixture creates the store under
 * data/themes inside a TempDir, tests install theme files through add_theme or install_theme, and
 * then check both the returned definitions and the exact files left in the folder. The helpers
 * build a minimal theme JSON text, read files back byte for byte, and list folder entries in
 * sorted order so that comparisons do not depend on directory order. Listing is checked for the
 * files it skips, for its ordering by lower-cased name, and for failing once the folder is gone.
 * The last suite tests the name comparison behind that ordering on its own.
 */
#include "themes/theme_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "themes/name_order.h"
#include "themes/theme_validation.h"
#include "test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Splices id and name into the text without escaping, so callers must pass strings with no quote
// or backslash; the tokens are fixed, so only id and name differ between cases.
std::string theme_json(const std::string& id, const std::string& name) {
  return R"({"schemaVersion": 1, "id": ")" + id + R"(", "name": ")" + name +
         R"(", "appearance": "light", "tokens": {"canvas": [1, 2, 3], "panel": [1, 2, 3], "surface": [1, 2, 3], )"
         R"("border": [1, 2, 3], "primary": [1, 2, 3], "muted": [1, 2, 3], "foreground": [9, 9, 9]}})";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> names_of(const std::vector<ThemeDefinition>& themes) {
  std::vector<std::string> names;
  for (const auto& theme : themes) names.push_back(theme.name);
  return names;
}

// Sorted because directory_iterator yields entries in no fixed order; dot-files are included, so a
// leftover temporary would show up in the comparisons.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ThemeStoreTest : public ::testing::Test {
 protected:
  // Neither data nor data/themes exists yet, so this also shows that creation makes the missing
  // parents; a failed ASSERT here ends SetUp, and gtest then skips the test body.
  void SetUp() override {
    auto created = create_theme_store(dir_.path() / "data" / "themes");
    ASSERT_TRUE(created) << created.error();
    store_ = *created;
  }
  fs::path themes() const { return store_.themes_dir; }

  TempDir dir_;
  ThemeStore store_;
};

TEST_F(ThemeStoreTest, CreatesTheFolderWithItsParentsAndListsNothing) {
  EXPECT_TRUE(fs::is_directory(themes()));
  auto listed = list_themes(store_);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(create_theme_store(themes())) << "an existing folder is fine";
}

TEST_F(ThemeStoreTest, InstallsAnyFileNameAsIdJsonInTheIndentedForm) {
  // The source has a .txt name and a name padded with spaces; the installed file is named from the
  // id, and the returned name keeps its padding.
  const auto source = dir_.write("picked/theme.txt", theme_json("ocean", "  Ocean  "));
  auto installed = add_theme(store_, source.string());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed->name, "  Ocean  ");
  EXPECT_EQ(folder_entries(themes()), std::vector<std::string>{"ocean.json"});
  const std::string stored = read_file(themes() / "ocean.json");
  EXPECT_EQ(stored, serialize_theme_definition_pretty(*installed));
  // Pins the line count of the pretty form, so a layout change in
  // serialize_theme_definition_pretty itself shows here even though the equality above would still
  // pass.
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 42);
  auto listed = list_themes(store_);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front(), *installed);
}

TEST_F(ThemeStoreTest, StoresAnArrayFormSourceInTheObjectForm) {
  auto object_form = deserialize_theme_definition(theme_json("ocean", "Ocean"));
  ASSERT_TRUE(object_form);
  // Positional form: schema version, id, name, appearance, then seven token triples that line up
  // with the seven object keys of theme_json; the stored file must equal the pretty object form,
  // so installing normalises the source format.
  const auto source = dir_.write(
      "array.json", R"([1, "ocean", "Ocean", "light", [[1, 2, 3], [1, 2, 3], [1, 2, 3], [1, 2, 3], [1, 2, 3], )"
                    R"([1, 2, 3], [9, 9, 9]]])");
  ASSERT_TRUE(add_theme(store_, source.string()));
  EXPECT_EQ(read_file(themes() / "ocean.json"), serialize_theme_definition_pretty(*object_form));
}

TEST_F(ThemeStoreTest, SizeLimitIsInclusiveAndFoldersAreRejected) {
  std::string exact = theme_json("ocean", "Ocean");
  // Trailing spaces keep the JSON valid, so only the size decides the outcome; this assumes
  // theme_json is shorter than the limit, because resize would otherwise cut it.
  exact.resize(kMaxThemeFileBytes, ' ');
  const auto at_limit = dir_.write("exact.json", exact);
  EXPECT_TRUE(add_theme(store_, at_limit.string()));
  const auto over = dir_.write("over.json", exact + " ");
  EXPECT_EQ(add_theme(store_, over.string()).error(), kThemeTooLarge);
  // A directory fails with the size error, not with a read error.
  EXPECT_EQ(add_theme(store_, dir_.path().string()).error(), kThemeTooLarge);
}

TEST_F(ThemeStoreTest, InstallFailuresCarryTheirTextsAndWriteNothing) {
  // The cases fail at successive stages (parsing, an id the validator rejects, a name too short
  // after spaces), and each message is compared verbatim.
  const std::pair<std::string, std::string> cases[] = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {theme_json("orvane-x", "X"), std::string(kInvalidThemeId)},
      {theme_json("ocean", " "), "theme name must contain 1 to 64 characters"},
  };
  for (const auto& [content, message] : cases) {
    const auto source = dir_.write("bad.json", content);
    EXPECT_EQ(add_theme(store_, source.string()).error(), message);
  }
  // A missing source gives the OS error text with its errno number appended in parentheses.
  EXPECT_EQ(add_theme(store_, (dir_.path() / "missing.json").string()).error(),
            "No such file or directory (os error 2)");
  // No failed install may leave anything in the store folder, temporaries included.
  EXPECT_TRUE(folder_entries(themes()).empty());
}

TEST_F(ThemeStoreTest, CommandPairsEveryFailureWithInvalidTheme) {
  auto missing = install_theme((dir_.path() / "missing.json").string(), store_);
  ASSERT_FALSE(missing);
  // install_theme passes add_theme's message through unchanged inside an AppError with the
  // kInvalidTheme code.
  EXPECT_EQ(missing.error(), make_app_error(error_code::kInvalidTheme, "No such file or directory (os error 2)"));
  const auto source = dir_.write("ok.json", theme_json("ocean", "Ocean"));
  EXPECT_TRUE(install_theme(source.string(), store_));
}

TEST_F(ThemeStoreTest, ReinstallingAnIdReplacesItsFileAndLeavesNoTemporary) {
  ASSERT_TRUE(add_theme(store_, dir_.write("a.json", theme_json("ocean", "First")).string()));
  ASSERT_TRUE(add_theme(store_, dir_.write("b.json", theme_json("ocean", "Second")).string()));
  EXPECT_EQ(folder_entries(themes()), std::vector<std::string>{"ocean.json"});
  EXPECT_EQ(names_of(*list_themes(store_)), std::vector<std::string>{"Second"});
  // Installing from the installed file itself rewrites it in the same form.
  const std::string before = read_file(themes() / "ocean.json");
  // Source and destination are the same file, so the bytes can stay unchanged only if the source
  // is fully read before the destination is replaced.
  ASSERT_TRUE(add_theme(store_, (themes() / "ocean.json").string()));
  EXPECT_EQ(read_file(themes() / "ocean.json"), before);
}

TEST_F(ThemeStoreTest, LeftoverTemporaryIsReplacedAndAPlantedLinkIsNotFollowed) {
  const auto outside = dir_.write("outside.txt", "keep");
  // A symbolic link sits at the temporary name .ocean.tmp; the install must replace the link
  // itself, so the file it points at keeps its content and no .tmp entry is left.
  fs::create_symlink(outside, themes() / ".ocean.tmp");
  ASSERT_TRUE(add_theme(store_, dir_.write("a.json", theme_json("ocean", "Ocean")).string()));
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_EQ(folder_entries(themes()), std::vector<std::string>{"ocean.json"});
  // A stale regular temporary is ignored by listing because its name does not end in .json, and
  // the next install overwrites it.
  dir_.write("data/themes/.ocean.tmp", "stale partial");
  EXPECT_EQ(names_of(*list_themes(store_)), std::vector<std::string>{"Ocean"});
  ASSERT_TRUE(add_theme(store_, dir_.write("a.json", theme_json("ocean", "Ocean")).string()));
  EXPECT_EQ(folder_entries(themes()), std::vector<std::string>{"ocean.json"});
}

TEST_F(ThemeStoreTest, ListingSkipsOtherExtensionsAndInvalidFilesSilently) {
  // Only other.json may be listed: the rest have the wrong extension case, a suffix after .json, a
  // bare .json name, broken JSON, an id that fails validation, one byte too many, or are folders.
  dir_.write("data/themes/upper.JSON", theme_json("upper", "Upper"));
  dir_.write("data/themes/backup.json.bak", theme_json("bak", "Bak"));
  dir_.write("data/themes/.json", theme_json("dot", "Dot"));
  dir_.write("data/themes/broken.json", "{");
  dir_.write("data/themes/invalid.json", theme_json("orvane-light", "Invalid"));
  std::string large = theme_json("large", "Large");
  large.resize(kMaxThemeFileBytes + 1, ' ');
  dir_.write("data/themes/large.json", large);
  fs::create_directories(themes() / "extra.json");
  // The file name need not match the id inside it; the listed id comes from the content.
  dir_.write("data/themes/other.json", theme_json("ocean", "Placed By Hand"));
  auto listed = list_themes(store_);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, "ocean");
  // Installing ocean now writes ocean.json beside other.json: both are listed.
  ASSERT_TRUE(add_theme(store_, dir_.write("src.json", theme_json("ocean", "Installed")).string()));
  // Two files now hold id ocean and both are listed, so listing does not merge duplicate ids;
  // their order follows their names.
  EXPECT_EQ(names_of(*list_themes(store_)), (std::vector<std::string>{"Installed", "Placed By Hand"}));
}

TEST_F(ThemeStoreTest, SortsByLowerCasedNameKeepingFolderOrderForEqualKeys) {
  // alpha and Alpha share a lower-case key and must keep their folder order; Ab precedes abc as a
  // prefix; the name whose first byte is 0xC3 sorts after Zeta because that byte exceeds every
  // ASCII byte.
  dir_.write("data/themes/1.json", theme_json("t1", "beta"));
  dir_.write("data/themes/2.json", theme_json("t2", "alpha"));
  dir_.write("data/themes/3.json", theme_json("t3", "Alpha"));
  dir_.write("data/themes/4.json", theme_json("t4", "\xC3\x89" "clair"));
  dir_.write("data/themes/5.json", theme_json("t5", "Zeta"));
  dir_.write("data/themes/6.json", theme_json("t6", "abc"));
  dir_.write("data/themes/7.json", theme_json("t7", "Ab"));
  EXPECT_EQ(names_of(*list_themes(store_)),
            (std::vector<std::string>{"Ab", "abc", "alpha", "Alpha", "beta", "Zeta", "\xC3\x89" "clair"}));
}

TEST_F(ThemeStoreTest, MissingFolderFailsListingAndInstall) {
  // Removing the folder after SetUp shows that neither listing nor install recreates it; both
  // report the OS error instead.
  fs::remove_all(themes());
  EXPECT_EQ(list_themes(store_).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(add_theme(store_, dir_.write("a.json", theme_json("ocean", "Ocean")).string()).error(),
            "No such file or directory (os error 2)");
}

// Names with equal lower-case forms are not less than each other in either direction, as a strict
// weak ordering needs.
TEST(CompareNamesLowercase, OrdersByBytesOfTheFullLowerCaseForm) {
  EXPECT_FALSE(compare_names_lowercase("Alpha", "alpha"));
  EXPECT_FALSE(compare_names_lowercase("alpha", "Alpha"));
  EXPECT_TRUE(compare_names_lowercase("Ab", "abc"));
  EXPECT_FALSE(compare_names_lowercase("abc", "Ab"));
  EXPECT_TRUE(compare_names_lowercase("Zeta", "\xC3\x89" "clair"));
  // A final capital sigma lower-cases to the final small sigma, which sorts
  // before the ordinary small sigma.
  EXPECT_EQ(lowercase_name("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
  EXPECT_TRUE(compare_names_lowercase("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"));
  // The root locale maps capital dotted I to i with a combining dot.
  EXPECT_EQ(lowercase_name("\xC4\xB0"), "i\xCC\x87");
  EXPECT_TRUE(compare_names_lowercase("I", "\xC4\xB0"));
}

}  // namespace
}  // namespace orvane
