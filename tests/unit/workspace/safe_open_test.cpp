/*
 * Checks two ways of opening a path beneath a directory descriptor, one by the kernel and one
 * walking component by component, against the same cases. SetUp opens the root with O_PATH and
 * plants three links: one to a folder outside, one to a folder inside and one to a file inside.
 * Both openers must open plain paths below the root, and refuse any path that passes through a
 * link or climbs out with "..", even when the link stays inside the root.
 */
#include "workspace/safe_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvane {
namespace {

using orvane::testing::TempDir;
namespace fs = std::filesystem;

using Opener = Expected<FileDescriptor, int> (*)(int, std::string_view, int);

struct OpenerCase {
  const char* name;
  Opener open;
};

class OpenBeneath : public ::testing::TestWithParam<OpenerCase> {
 protected:
  void SetUp() override {
    temp_.write("root/docs/b.md", "inside");
    temp_.write("outside/b.md", "outside");
    // A folder swapped for a link after the checks: the path still names
    // "docs/b.md", but through a link.
    fs::create_symlink(temp_.path() / "outside", temp_.path() / "root" / "swapped");
    fs::create_symlink(temp_.path() / "root" / "docs", temp_.path() / "root" / "inner-link");
    fs::create_symlink(temp_.path() / "root" / "docs" / "b.md", temp_.path() / "root" / "file-link.md");
    root_ = FileDescriptor(::open((temp_.path() / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(root_.get(), 0);
  }
  std::string read_all(const FileDescriptor& fd) {
    char buffer[64];
    // A single read of at most 64 bytes covers the short test files; a failed or empty read gives
    // an empty string.
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }
  TempDir temp_;
  FileDescriptor root_;
};

TEST_P(OpenBeneath, OpensPlainPathsBelowTheRoot) {
  auto opened = GetParam().open(root_.get(), "docs/b.md", O_RDONLY);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(read_all(*opened), "inside");
  // An empty path with O_DIRECTORY opens the root itself.
  EXPECT_TRUE(GetParam().open(root_.get(), "", O_RDONLY | O_DIRECTORY));
}

TEST_P(OpenBeneath, RefusesEveryLinkAndEveryWayUp) {
  for (const char* path : {"swapped/b.md", "inner-link/b.md", "file-link.md", "../outside/b.md", "docs/../../outside/b.md"}) {
    auto opened = GetParam().open(root_.get(), path, O_RDONLY);
    EXPECT_FALSE(opened) << path << " opened " << read_all(*opened);
  }
}

INSTANTIATE_TEST_SUITE_P(, OpenBeneath,
                         ::testing::Values(OpenerCase{"Kernel", open_beneath},
                                           OpenerCase{"Walk", open_beneath_by_walk}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
