#include "knowledge/document_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utf8.h"

namespace orvane::knowledge {
namespace {

// Reads at most `limit` + 1 bytes, so that a file that grew past the limit
// since it was examined is caught without reading all of it.
bool read_up_to_limit(int fd, std::size_t limit, std::string& content) {
  char buffer[64 * 1024];
  while (content.size() <= limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - content.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return false;
}

}  // namespace

FileDescriptor open_root_folder(const std::filesystem::path& root) {
  return FileDescriptor(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<FileDescriptor> open_opened_root(const std::filesystem::path& root, const FolderIdentity& identity) {
  auto opened = open_without_links(root, O_PATH | O_DIRECTORY);
  if (!opened || folder_identity(opened->get()) != identity) return std::nullopt;
  return std::move(*opened);
}

bool read_document_text(int root_fd, std::string_view relative_path, std::string& content) {
  content.clear();
  if (root_fd < 0) return false;
  auto file = open_beneath(root_fd, relative_path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file) return false;
  struct stat status;
  if (fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (static_cast<std::uint64_t>(status.st_size) > kIndexReadLimit) return false;
  // Running out of memory is one more reason a file cannot be read: the
  // document is skipped and the rebuild goes on.
  try {
    content.reserve(static_cast<std::size_t>(status.st_size) + 1);
    return read_up_to_limit(file->get(), kIndexReadLimit, content) && is_valid_utf8(content);
  } catch (const std::bad_alloc&) {
    content = std::string();
    return false;
  }
}

}  // namespace orvane::knowledge
