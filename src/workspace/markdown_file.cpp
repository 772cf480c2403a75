#include "workspace/markdown_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "core/json_writer.h"
#include "workspace/file_tree.h"
#include "workspace/safe_open.h"
#include "core/utf8.h"

namespace orvane {
namespace {

struct FreeDeleter {
  void operator()(char* text) const { free(text); }
};

AppError app_error(std::string_view code, std::string_view message) {
  return make_app_error(code, std::string(message));
}

bool is_inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto at = path.begin();
  for (auto part = root.begin(); part != root.end(); ++part, ++at) {
    if (part->empty()) break;  // a trailing separator of the root
    if (at == path.end() || *at != *part) return false;
  }
  return true;
}

// The canonical path's bytes below the root, for opening beneath it.
std::string raw_below(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto at = path.begin();
  for (auto part = root.begin(); part != root.end() && !part->empty(); ++part) ++at;
  std::string relative;
  for (; at != path.end(); ++at) {
    if (at->empty()) continue;
    if (!relative.empty()) relative += '/';
    relative += at->native();
  }
  return relative;
}

// `joined` (already free of "." and "..") is its own canonical form when it
// lies inside the root and every name below the root is no link, which a
// walk from the root, one name at a time, tells.
bool is_canonical_below(const std::filesystem::path& root, const std::filesystem::path& joined) {
  if (!is_inside(root, joined)) return false;
  FileDescriptor root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.get() < 0) return false;
  auto file = open_beneath_by_walk(root_fd.get(), raw_below(root, joined), O_PATH);
  struct stat status;
  return file && fstat(file->get(), &status) == 0 && !S_ISLNK(status.st_mode);
}

std::optional<std::filesystem::path> canonicalise(const std::filesystem::path& root,
                                                  const std::filesystem::path& joined) {
  std::unique_ptr<char, FreeDeleter> resolved(realpath(joined.c_str(), nullptr));
  if (resolved) return std::filesystem::path(resolved.get());
  // A path longer than the system resolves in one call, such as a note
  // nested deeper than PATH_MAX, is resolved here from the root instead; a
  // link on such a path is not followed, and the path is then not found.
  if (errno == ENAMETOOLONG && is_canonical_below(root, joined)) return joined;
  return std::nullopt;
}

// The metadata of the canonical path, links followed; a path longer than
// one call takes is examined from the root, where it holds no link.
bool stat_canonical(const std::filesystem::path& root, const std::filesystem::path& canonical,
                    struct stat& status) {
  if (stat(canonical.c_str(), &status) == 0) return true;
  if (errno != ENAMETOOLONG) return false;
  FileDescriptor root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.get() < 0) return false;
  auto file = open_beneath(root_fd.get(), raw_below(root, canonical), O_PATH);
  return file && fstat(file->get(), &status) == 0;
}

// Opens `below` beneath the root and reads its metadata.
Expected<FileDescriptor, int> open_and_stat(int root_fd, const std::string& below, int flags, struct stat& status) {
  if (root_fd < 0) return fail(EBADF);
  auto file = open_beneath(root_fd, below, flags);
  if (!file) return file;
  if (fstat(file->get(), &status) != 0) return fail(errno);
  return file;
}

// `text` without Unicode White_Space at either end.
std::string_view trim_path_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

void write_json(JsonWriter& out, const MarkdownDocument& document) {
  out.begin_object();
  write_member(out, "documentId", document.document_id);
  write_member(out, "relativePath", document.relative_path);
  write_member(out, "name", document.name);
  write_member(out, "content", document.content);
  write_member(out, "size", document.size);
  write_member(out, "modifiedAt", document.modified_at);
  out.end_object();
}

Expected<std::string, int> read_at_most(int fd, std::uint64_t size_hint, std::uint64_t limit) {
  std::string content;
  content.reserve(static_cast<std::size_t>(std::min(size_hint, limit) + 1));
  char buffer[64 * 1024];
  while (content.size() <= limit) {
    const std::size_t wanted = std::min<std::uint64_t>(sizeof buffer, limit + 1 - content.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

AppError invalid_encoding_error(int /*system_error*/) {
  return app_error(error_code::kInvalidEncoding, kInvalidEncodingMessage);
}

std::filesystem::path join_lexically(const std::filesystem::path& root, std::string_view relative) {
  std::vector<std::string> parts;
  const auto push_components = [&parts](std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t slash = std::min(text.find('/', start), text.size());
      const std::string_view part = text.substr(start, slash - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();  // never above "/"
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      start = slash + 1;
    }
  };
  if (!relative.starts_with('/')) push_components(root.native());
  push_components(relative);
  std::string joined;
  for (const std::string& part : parts) joined.append("/").append(part);
  return joined.empty() ? std::filesystem::path("/") : std::filesystem::path(joined);
}

CommandResult<MarkdownDocument> read_markdown_file(const std::filesystem::path& root,
                                                   std::string_view relative_path) {
  if (trim_path_white_space(relative_path).empty()) return fail(app_error(error_code::kInvalidPath, kInvalidPathMessage));

  // A text with U+0000 would be cut short by the system call: it names no file.
  if (relative_path.find('\0') != std::string_view::npos) {
    return fail(app_error(error_code::kFileNotFound, kFileNotFoundMessage));
  }
  const auto canonical = canonicalise(root, join_lexically(root, relative_path));
  if (!canonical) return fail(app_error(error_code::kFileNotFound, kFileNotFoundMessage));

  if (!is_inside(root, *canonical)) {
    return fail(app_error(error_code::kPathOutsideWorkspace, kPathOutsideWorkspaceMessage));
  }

  struct stat status;
  if (!has_markdown_extension(canonical->native()) || !stat_canonical(root, *canonical, status) ||
      !S_ISREG(status.st_mode)) {
    return fail(app_error(error_code::kInvalidDocument, kInvalidDocumentMessage));
  }

  // From here on the file is reached below the root without following any
  // link, so a folder swapped for a link since the checks cannot lead out.
  FileDescriptor root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const std::string below = raw_below(root, *canonical);
  auto metadata = open_and_stat(root_fd.get(), below, O_PATH, status);
  if (!metadata) return fail(app_error(error_code::kFileNotFound, kMetadataUnreadableMessage));
  if (!S_ISREG(status.st_mode)) return fail(app_error(error_code::kInvalidDocument, kInvalidDocumentMessage));

  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > kMarkdownDisplayLimit) return fail(app_error(error_code::kFileTooLarge, kFileTooLargeMessage));

  // Without blocking: what is opened is checked to be a regular file before
  // anything is read, so a FIFO put in its place cannot hang the call.
  struct stat opened_status;
  auto file = open_and_stat(root_fd.get(), below, O_RDONLY | O_NONBLOCK | O_NOCTTY, opened_status);
  if (!file) return fail(invalid_encoding_error(file.error()));
  if (!S_ISREG(opened_status.st_mode)) return fail(invalid_encoding_error(EINVAL));

  auto content = read_at_most(file->get(), size, kMarkdownDisplayLimit);
  if (!content) return fail(invalid_encoding_error(content.error()));
  if (content->size() > kMarkdownDisplayLimit) {
    return fail(app_error(error_code::kFileTooLarge, kFileTooLargeMessage));
  }
  if (!is_valid_utf8(*content)) return fail(invalid_encoding_error(0));

  MarkdownDocument document;
  document.relative_path = workspace_relative_path(root, *canonical);
  const std::string last = canonical->filename().native();
  document.name = is_valid_utf8(last) ? last : std::string(kUntitledDocument);
  document.content = std::move(*content);
  document.size = size;
  document.modified_at = unix_seconds(status.st_mtim);
  return document;
}

}  // namespace orvane
