#pragma once
// File descriptors, and opening a path below a folder without following any
// symbolic link, so that a folder swapped for a link between a check and the
// open cannot lead outside the workspace.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "core/expected.h"

namespace orvane {

// An owned descriptor, closed on destruction.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  // Gives up ownership.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Opens `relative` ('/'-separated names, no "." or ".." components; empty
// for the folder itself) below the folder `root_fd` with `flags`
// (O_CLOEXEC is added). A symbolic link in any component, the last one
// included, fails the open, and so does a ".." component. Uses openat2 with
// RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH, or an O_NOFOLLOW walk where the
// kernel lacks it or the path is longer than one call takes (PATH_MAX).
// Fails with errno.
Expected<FileDescriptor, int> open_beneath(int root_fd, std::string_view relative, int flags);

// The same, always with the O_NOFOLLOW walk (the fallback, for tests).
Expected<FileDescriptor, int> open_beneath_by_walk(int root_fd, std::string_view relative, int flags);

// Opens the absolute `path` (free of "." and "..", as a canonical path is)
// with the rules of open_beneath from "/": a symbolic link in any component
// fails the open. Fails with errno.
Expected<FileDescriptor, int> open_without_links(const std::filesystem::path& path, int flags);

// Which folder a descriptor names: the same pair means the very same folder,
// whatever path led to it.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// The identity of the folder open at `fd`; nothing when `fd` names no folder.
std::optional<FolderIdentity> folder_identity(int fd);

}  // namespace orvane
