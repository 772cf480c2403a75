#include "records/record_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/os_error.h"

namespace orvane {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the close error, which can carry a deferred
  // write failure.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

Unexpected<std::string> system_failure(int error_number) { return fail(os_error_text(error_number)); }

// Reads until the end of the file, taking at most `max` bytes, so a caller
// asking for its limit + 1 learns that a file is too large without reading
// all of it. The size the file had when examined is only a hint: a sparse
// or special file may report far more than it will ever give, so the buffer
// starts small and grows with the bytes that actually arrive. Running out
// of memory is this read's failure, never the process's end.
Expected<std::string> read_up_to(int fd, std::size_t max, std::size_t expected_size) {
  constexpr std::size_t kFirstChunk = 64 * 1024;
  try {
    std::string content(std::min({max, expected_size + 1, kFirstChunk}), '\0');
    std::size_t filled = 0;
    while (filled < max) {
      if (filled == content.size()) content.resize(filled + std::min(std::max(filled, kFirstChunk), max - filled));
      const ssize_t count = ::read(fd, content.data() + filled, content.size() - filled);
      if (count < 0) {
        if (errno == EINTR) continue;
        return system_failure(errno);
      }
      if (count == 0) break;
      filled += static_cast<std::size_t>(count);
    }
    content.resize(filled);
    return content;
  } catch (const std::bad_alloc&) {
    return system_failure(ENOMEM);
  } catch (const std::length_error&) {
    return system_failure(ENOMEM);
  }
}

// A text holding U+0000 would be cut short by the system call and name
// another file: it names no file at all.
bool holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

// Opens for reading without ever waiting: a FIFO put at the name after it
// was examined opens at once instead of blocking for a writer, and a
// terminal never becomes the process's controlling one. What was opened is
// checked with fstat before anything is read.
int open_for_reading(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The system's refusal of a file that is not a regular one: a folder as a
// read of it fails, and any other kind (FIFO, socket, device) as a request
// that does not apply to it, since such a file has no whole content to read.
Unexpected<std::string> refuse_special_file(mode_t mode) {
  return system_failure(S_ISDIR(mode) ? EISDIR : EINVAL);
}

bool names_a_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Expected<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit,
                                        std::string_view too_large) {
  if (holds_nul(path)) return system_failure(ENOENT);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return system_failure(errno);
  if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > limit) return fail(std::string(too_large));
  FileDescriptor file(open_for_reading(path));
  if (!file.valid()) return system_failure(errno);
  // The name may have been swapped for something else since the stat.
  if (::fstat(file.get(), &info) != 0) return system_failure(errno);
  if (!S_ISREG(info.st_mode)) return fail(std::string(too_large));
  auto content = read_up_to(file.get(), limit + 1, static_cast<std::size_t>(info.st_size));
  if (!content) return content;
  if (content->size() > limit) return fail(std::string(too_large));
  return content;
}

Expected<std::optional<std::string>> read_if_regular_file(const std::filesystem::path& path, std::size_t ceiling) {
  struct stat info {};
  if (holds_nul(path) || ::stat(path.c_str(), &info) != 0) return std::optional<std::string>();
  // A file that is there but is no regular file is not an absent one: taking
  // it for absent would let the next write replace it. It is never opened,
  // as a FIFO would wait for a writer and a device could give anything.
  if (!S_ISREG(info.st_mode)) return refuse_special_file(info.st_mode);
  FileDescriptor file(open_for_reading(path));
  if (!file.valid()) return system_failure(errno);
  // The name may have been swapped for something else since the stat.
  if (::fstat(file.get(), &info) != 0) return system_failure(errno);
  if (!S_ISREG(info.st_mode)) return refuse_special_file(info.st_mode);
  if (static_cast<std::uint64_t>(info.st_size) > ceiling) return system_failure(EFBIG);
  auto content = read_up_to(file.get(), ceiling + 1, static_cast<std::size_t>(info.st_size));
  if (!content) return fail(std::move(content).error());
  if (content->size() > ceiling) return system_failure(EFBIG);
  return std::optional<std::string>(std::move(content).value());
}

Expected<std::vector<std::string>> list_folder_names(const std::filesystem::path& folder) {
  if (holds_nul(folder)) return system_failure(ENOENT);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return system_failure(errno);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  // The platform's order depends on the file system; byte order makes the
  // stable name sort that follows deterministic.
  std::sort(names.begin(), names.end());
  return names;
}

std::string_view file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  return name.substr(dot + 1);
}

Status<> create_folder(const std::filesystem::path& folder) {
  // The system's own mkdir error is reported (a file in the way is "File
  // exists"), so parents are created one by one rather than through
  // std::filesystem, which reports its own choice of error.
  if (folder.empty()) return done;
  if (holds_nul(folder)) return system_failure(ENOENT);
  if (::mkdir(folder.c_str(), 0777) == 0) return done;
  int error = errno;
  if (error != ENOENT) {
    if (names_a_folder(folder)) return done;
    return system_failure(error);
  }
  const auto parent = folder.parent_path();
  if (parent == folder) return system_failure(error);
  if (auto created = create_folder(parent); !created) return created;
  if (::mkdir(folder.c_str(), 0777) == 0) return done;
  error = errno;
  if (names_a_folder(folder)) return done;
  return system_failure(error);
}

Status<> write_through_temporary(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                 std::string_view bytes) {
  if (holds_nul(target) || holds_nul(temporary)) return system_failure(ENOENT);
  // A leftover from an earlier failed write is removed rather than opened,
  // so a link planted at this name is never followed.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return system_failure(errno);
  FileDescriptor file(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return system_failure(errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(file.get()) != 0) return system_failure(errno);
  if (const int error = file.close(); error != 0) return system_failure(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return system_failure(errno);
  return done;
}

Status<> remove_file(const std::filesystem::path& path) {
  if (holds_nul(path)) return system_failure(ENOENT);
  if (::unlink(path.c_str()) != 0) return system_failure(errno);
  return done;
}

}  // namespace orvane
