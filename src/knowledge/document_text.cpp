#include "knowledge/document_text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utf8.h"

namespace orvane::knowledge {
namespace {

bool read_to_end(int fd, std::string& content) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

FileDescriptor open_root_folder(const std::filesystem::path& root) {
  return FileDescriptor(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool read_document_text(int root_fd, std::string_view relative_path, std::string& content) {
  content.clear();
  if (root_fd < 0) return false;
  auto file = open_beneath(root_fd, relative_path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file) return false;
  struct stat status;
  if (fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // The size is a hint only: the file may change while it is read, and a
  // sparse file may claim far more than it will ever give.
  constexpr off_t kLargestReservation = off_t{256} * 1024 * 1024;
  content.reserve(static_cast<std::size_t>(std::clamp<off_t>(status.st_size, 0, kLargestReservation)) + 1);
  return read_to_end(file->get(), content) && is_valid_utf8(content);
}

}  // namespace orvane::knowledge
