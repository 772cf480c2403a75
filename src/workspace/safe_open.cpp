/*
 * Opens a path beneath a root descriptor without following any symbolic link and without leaving
 * the root. It tries the openat2 system call first and, when the kernel lacks it or the path is
 * too long, walks one name at a time with openat and O_NOFOLLOW. FileDescriptor owns and closes
 * the descriptors, and folders are told apart by device and inode.
 */
#include "workspace/safe_open.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace orvane {
namespace {

// Whether the running kernel has openat2; learnt from the first call.
std::atomic<bool> openat2_missing{false};

// O_CLOEXEC is added here; EINTR and EAGAIN retry the call, and any other failure returns its
// errno.
Expected<FileDescriptor, int> open_with_openat2(int root_fd, const std::string& relative, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
  for (;;) {
    const long fd = syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
    // EAGAIN: a rename raced with the lookup; the kernel asks for a retry.
    if (errno != EINTR && errno != EAGAIN) return fail(errno);
  }
}

}  // namespace

// The old descriptor is closed before the other's is taken, and the other is left at -1; a move
// onto itself changes nothing.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// Empty and "." components are skipped, and ".." fails with EXDEV so the walk cannot climb above
// the root. An empty last name opens the reached folder as ".", so "a/" opens a with `flags`.
Expected<FileDescriptor, int> open_beneath_by_walk(int root_fd, std::string_view relative, int flags) {
  FileDescriptor current;
  int at = root_fd;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string name(relative.substr(start, last ? std::string_view::npos : slash - start));
    if (name == "..") return fail(EXDEV);
    if (last) {
      const char* target = name.empty() ? "." : name.c_str();
      const int fd = ::openat(at, target, flags | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) return fail(errno);
      return FileDescriptor(fd);
    }
    if (!name.empty() && name != ".") {
      const int fd = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      // Replacing `current` closes the previous folder, so at most one descriptor of the walk is
      // open at a time.
      current = FileDescriptor(fd);
      at = current.get();
    }
    start = slash + 1;
  }
}

Expected<FileDescriptor, int> open_beneath(int root_fd, std::string_view relative, int flags) {
  if (!openat2_missing) {
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    auto opened = open_with_openat2(root_fd, path, flags);
    // A path longer than the system takes in one call can still be walked
    // one name at a time, under the same rules.
    if (opened || (opened.error() != ENOSYS && opened.error() != ENAMETOOLONG)) return opened;
    // Only ENOSYS is remembered for later calls; ENAMETOOLONG falls back for this call alone.
    if (opened.error() == ENOSYS) openat2_missing = true;
  }
  return open_beneath_by_walk(root_fd, relative, flags);
}

// A relative path fails with EINVAL; the leading "/" is dropped so the rest resolves beneath a
// descriptor of "/".
Expected<FileDescriptor, int> open_without_links(const std::filesystem::path& path, int flags) {
  if (!path.is_absolute()) return fail(EINVAL);
  FileDescriptor top(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) return fail(errno);
  return open_beneath(top.get(), path.relative_path().native(), flags);
}

// Absent when fstat fails or `fd` is not a folder.
std::optional<FolderIdentity> folder_identity(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return FolderIdentity{status.st_dev, status.st_ino};
}

}  // namespace orvane
