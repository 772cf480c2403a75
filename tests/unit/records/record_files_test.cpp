/*
 * Checks the record-file helpers against real files in a TempDir that removes itself. Each failure
 * is compared with the exact system error text the helpers pass on. Reading comes in two forms:
 * one turns any oversized or non-file input into a message the caller chooses, and the other tells
 * an absent file apart from a refused one. Writing replaces a target through a temporary name and
 * a rename. FIFOs, devices, /proc files, links and paths holding NUL reach cases that ordinary
 * files cannot.
 */
#include "records/record_files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using namespace std::string_literals;

// The caller-chosen message that read_bounded_file gives for oversized or unreadable input; its
// wording matters only as a marker to compare against.
constexpr std::string_view kTooLarge = "too large";

// Reads with standard streams rather than the helpers under test, so checks on written or
// untouched files don't depend on the code they verify; a missing file yields an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The extension keeps its case and is only the text after the last dot. ".json" has none because
// its one dot leads the name, while ".ocean.tmp" still gives "tmp". A trailing dot or ".." gives
// an empty extension.
TEST(FileExtension, IsTheTextAfterTheLastDotUnlessTheNameOnlyBeginsWithOne) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ocean.json", "json"}, {"x.JSON", "JSON"}, {"x.json.bak", "bak"}, {".json", ""},
      {".ocean.tmp", "tmp"},  {"x.", ""},         {"plain", ""},        {"..", ""},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(file_extension(name), extension) << name;
}

TEST(ReadBoundedFile, ReadsUpToTheLimitInclusive) {
  TempDir dir;
  // The limit is inclusive: 10 bytes are read under a limit of 10, while 11 bytes give the
  // too-large message.
  EXPECT_EQ(*read_bounded_file(dir.write("exact", std::string(10, 'a')), 10, kTooLarge), std::string(10, 'a'));
  EXPECT_EQ(read_bounded_file(dir.write("over", std::string(11, 'a')), 10, kTooLarge).error(), kTooLarge);
  EXPECT_EQ(*read_bounded_file(dir.write("empty", ""), 10, kTooLarge), "");
  // A folder gets the too-large message rather than a system error.
  EXPECT_EQ(read_bounded_file(dir.path(), 10, kTooLarge).error(), kTooLarge);
  // Only a missing path passes the system's own text through.
  EXPECT_EQ(read_bounded_file(dir.path() / "missing", 10, kTooLarge).error(), "No such file or directory (os error 2)");
}

TEST(ReadBoundedFile, AFileHoldingMoreThanItsReportedSizeStillGetsTheSizeMessage) {
  // /proc files report a size of 0 and then deliver their content, like a
  // file that grew after it was examined.
  struct stat info {};
  // The assertions stop the test if the platform reports a real size, since the case would then
  // prove nothing.
  ASSERT_EQ(::stat("/proc/self/status", &info), 0);
  ASSERT_EQ(info.st_size, 0);
  // /proc/self/status holds more than 16 bytes despite its size of 0, so the limit must be applied
  // to the bytes actually read.
  EXPECT_EQ(read_bounded_file("/proc/self/status", 16, kTooLarge).error(), kTooLarge);
}

TEST(ReadBoundedFile, NeverOpensAFifo) {
  TempDir dir;
  const auto fifo = dir.path() / "pipe.json";
  // No writer ever opens the pipe, so a helper that opened it for reading would wait and the test
  // would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The bounded reader answers a FIFO with its too-large message, while read_if_regular_file
  // refuses it with the system's invalid-argument text.
  EXPECT_EQ(read_bounded_file(fifo, 10, kTooLarge).error(), kTooLarge);
  auto refused = read_if_regular_file(fifo, 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Invalid argument (os error 22)");
}

TEST(ReadIfRegularFile, IsNothingWhenAbsentAndAnErrorForAnythingButAFile) {
  TempDir dir;
  // `->` needs the outer result to hold a value; an empty inner optional is how a missing file is
  // reported.
  EXPECT_FALSE(read_if_regular_file(dir.path() / "missing", 100)->has_value());
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  // A symlink to nothing counts as absent, like a missing file, not as an error.
  EXPECT_FALSE(read_if_regular_file(dir.path() / "dangling", 100)->has_value());
  EXPECT_EQ(read_if_regular_file(dir.path(), 100).error(), "Is a directory (os error 21)");
  // A device would give endless or no bytes; it is refused, not read.
  EXPECT_EQ(read_if_regular_file("/dev/zero", 100).error(), "Invalid argument (os error 22)");
  EXPECT_EQ(read_if_regular_file("/dev/null", 100).error(), "Invalid argument (os error 22)");
  // `**` unwraps the outer result and then the inner optional to reach the content.
  EXPECT_EQ(**read_if_regular_file(dir.write("x", "content"), 100), "content");
}

TEST(ReadIfRegularFile, ReadsUpToTheCeilingInclusiveAndCallsMoreTooLarge) {
  TempDir dir;
  EXPECT_EQ(**read_if_regular_file(dir.write("exact", std::string(10, 'a')), 10), std::string(10, 'a'));
  // Going over the ceiling reports the system's file-too-large text, unlike read_bounded_file,
  // whose message the caller chooses.
  EXPECT_EQ(read_if_regular_file(dir.write("over", std::string(11, 'a')), 10).error(), "File too large (os error 27)");
  // A file that reports 0 bytes and then delivers more is stopped all the same.
  EXPECT_EQ(read_if_regular_file("/proc/self/status", 16).error(), "File too large (os error 27)");
}

// A text holding U+0000 would reach the system cut short at the NUL and
// name the file before it: every operation treats it as naming nothing.
TEST(RecordFiles, APathHoldingNulNamesNoFile) {
  TempDir dir;
  const auto existing = dir.write("t.json", "{}");
  // The ""s literal keeps the embedded NUL in the string. The text before it is the existing
  // file's full path, so a helper that passed the path on as a C string would reach t.json itself.
  const fs::path cut(existing.native() + "\0/no/such/file.txt"s);
  const std::string not_found = "No such file or directory (os error 2)";
  EXPECT_EQ(read_bounded_file(cut, 100, kTooLarge).error(), not_found);
  auto optional = read_if_regular_file(cut, 100);
  // The NUL path reads as absent: the outer result holds a value and the inner optional is empty.
  ASSERT_TRUE(optional);
  EXPECT_FALSE(optional->has_value());
  EXPECT_EQ(list_folder_names(fs::path(dir.path().native() + "\0x"s)).error(), not_found);
  // The text before the NUL names a folder "new"; the check after confirms that no such folder was
  // created.
  EXPECT_EQ(create_folder(fs::path(dir.path().native() + "/new\0x"s)).error(), not_found);
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  // A NUL in either the target or the temporary name stops the write before anything is touched.
  EXPECT_EQ(write_through_temporary(cut, dir.path() / "t.tmp", "replaced").error(), not_found);
  EXPECT_EQ(write_through_temporary(dir.path() / "u.json", cut, "replaced").error(), not_found);
  EXPECT_EQ(remove_file(cut).error(), not_found);
  // The file still holds "{}" and the folder holds only t.json, so no call changed the file or
  // created t.tmp, u.json or new.
  EXPECT_EQ(read_file(existing), "{}");
  EXPECT_EQ(*list_folder_names(dir.path()), (std::vector<std::string>{"t.json"}));
}

TEST(ListFolderNames, SortsNamesByTheirBytes) {
  TempDir dir;
  // The names make byte order differ from alphabetical order: "." sorts before "B", capitals sort
  // before lower case, and the non-ASCII name, whose first byte is 0xC3, sorts after every ASCII
  // name.
  for (const char* name : {"b", "\xC3\xA9", "B", "a.json", ".hidden"}) dir.write(name, "");
  // Folders are listed alongside files, as "sub" shows.
  fs::create_directories(dir.path() / "sub");
  EXPECT_EQ(*list_folder_names(dir.path()),
            (std::vector<std::string>{".hidden", "B", "a.json", "b", "sub", "\xC3\xA9"}));
  EXPECT_EQ(list_folder_names(dir.path() / "missing").error(), "No such file or directory (os error 2)");
}

TEST(WriteThroughTemporary, ReplacesTheTargetByRenameAndLeavesNoTemporary) {
  TempDir dir;
  const auto target = dir.write("ocean.json", "old");
  // A second name for the old file keeps the old content: the target was
  // replaced as a whole, not rewritten in place.
  fs::create_hard_link(target, dir.path() / "old-copy");
  ASSERT_TRUE(write_through_temporary(target, dir.path() / ".ocean.tmp", "new"));
  EXPECT_EQ(read_file(target), "new");
  // The hard link still reads "old": the rename pointed the target name at a new file, whereas
  // writing in place would have changed the content both names share.
  EXPECT_EQ(read_file(dir.path() / "old-copy"), "old");
  EXPECT_FALSE(fs::exists(dir.path() / ".ocean.tmp"));
}

TEST(WriteThroughTemporary, DoesNotWriteThroughALinkPlantedAtTheTemporaryName) {
  TempDir dir;
  const auto victim = dir.write("victim", "keep");
  // The temporary name already exists as a symlink to victim before the write begins.
  fs::create_symlink(victim, dir.path() / "x.tmp");
  ASSERT_TRUE(write_through_temporary(dir.path() / "x.json", dir.path() / "x.tmp", "data"));
  // victim keeps "keep", so the helper didn't write through the link, yet the target still
  // received "data".
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_EQ(read_file(dir.path() / "x.json"), "data");
}

TEST(WriteThroughTemporary, ReportsTheSystemTextOfTheFailingStep) {
  TempDir dir;
  // x.tmp is a folder with contents, so it can be neither opened for writing nor replaced.
  fs::create_directories(dir.path() / "x.tmp" / "inside");
  EXPECT_EQ(write_through_temporary(dir.path() / "x.json", dir.path() / "x.tmp", "data").error(),
            "Is a directory (os error 21)");
  // A missing parent folder fails the first step with the system's own text.
  EXPECT_EQ(write_through_temporary(dir.path() / "gone" / "x.json", dir.path() / "gone" / "x.tmp", "data").error(),
            "No such file or directory (os error 2)");
}

TEST(RemoveFile, RemovesAFileButNeverAFolder) {
  TempDir dir;
  // The folder has a record-like name, so only its kind, not its name, decides the refusal.
  fs::create_directories(dir.path() / "box.json");
  EXPECT_EQ(remove_file(dir.path() / "box.json").error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(dir.path() / "box.json"));
  const auto file = dir.write("a.json", "x");
  EXPECT_TRUE(remove_file(file));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace orvane
