#include "workspace/folder_scan.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "workspace/safe_open.h"
#include "core/utf8.h"

namespace orvane {
namespace {

DirectoryReader directory_reader = ::readdir;

struct DirCloser {
  void operator()(DIR* listing) const { closedir(listing); }
};
using Listing = std::unique_ptr<DIR, DirCloser>;

struct FreeDeleter {
  void operator()(char* text) const { free(text); }
};

AppError permission_denied() {
  return make_app_error(error_code::kPermissionDenied, std::string(kPermissionDeniedMessage));
}

struct RawEntry {
  std::string name;  // bytes as listed
  unsigned char type;
};

struct PendingFolder {
  std::string raw_name;  // the folder's own name; for the first folder, its path below the root
  std::string relative_text;
  std::string name;
};

// One folder whose listing is done and whose subfolders are being scanned.
// Its descriptor is open only while no subfolder of it is being scanned, so
// the scan holds a fixed number of descriptors however deep the tree is.
struct Frame {
  PendingFolder folder;
  FolderIdentity identity;  // so that the folder reached again by ".." is known to be this one
  FileDescriptor descriptor;
  std::vector<FileNode> nodes;
  std::vector<PendingFolder> subfolders;  // in listing order
  std::size_t next_subfolder = 0;
};

std::string join(const std::string& parent, std::string_view name) {
  if (parent.empty()) return std::string(name);
  std::string joined = parent;
  joined += '/';
  joined += name;
  return joined;
}

// Every entry of the listing, in raw byte order, so that names with equal
// sort keys come out in the same order on every run.
std::vector<RawEntry> read_listing(DIR* listing) {
  std::vector<RawEntry> entries;
  while (const struct dirent* entry = next_readable_entry(listing)) {
    entries.push_back(RawEntry{entry->d_name, entry->d_type});
  }
  std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
  return entries;
}

unsigned char entry_type(int folder_fd, const RawEntry& entry) {
  if (entry.type != DT_UNKNOWN) return entry.type;
  struct stat status;
  if (fstatat(folder_fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISDIR(status.st_mode)) return DT_DIR;
  if (S_ISREG(status.st_mode)) return DT_REG;
  if (S_ISLNK(status.st_mode)) return DT_LNK;
  return DT_UNKNOWN;
}

// A file node for a regular Markdown file, or nothing for anything else
// (including a file that vanished since the listing).
std::optional<FileNode> make_file_node(int folder_fd, const RawEntry& entry, const PendingFolder& folder) {
  if (!has_markdown_extension(entry.name)) return std::nullopt;
  struct stat status;
  if (fstatat(folder_fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  FileNode node;
  node.relative_path = join(folder.relative_text, entry.name);
  node.name = entry.name;
  node.kind = FileKind::kFile;
  node.size = static_cast<std::uint64_t>(status.st_size);
  node.modified_at = unix_seconds(status.st_mtim);
  return node;
}

// Lists the folder open at `folder_fd`: its Markdown files become nodes, its
// subfolders wait. The descriptor stays with the frame for opening them.
CommandResult<Frame> list_folder(FileDescriptor folder_fd, PendingFolder folder, std::uint64_t& counter) {
  const auto identity = folder_identity(folder_fd.get());
  if (!identity) return fail(permission_denied());
  FileDescriptor listed_fd(::dup(folder_fd.get()));
  if (listed_fd.get() < 0) return fail(permission_denied());
  Listing listing(fdopendir(listed_fd.get()));
  if (!listing) return fail(permission_denied());
  listed_fd.release();  // now owned by the listing

  Frame frame{std::move(folder), *identity, std::move(folder_fd), {}, {}, 0};
  const int fd = frame.descriptor.get();
  for (const RawEntry& entry : read_listing(listing.get())) {
    // A name that is not UTF-8 has no text of its own: as lossy text it could
    // not be opened again and two such names could take the same path, so
    // the entry is left out like a link.
    if (!is_valid_utf8(entry.name) || is_skipped_name(entry.name)) continue;
    switch (entry_type(fd, entry)) {
      case DT_DIR:
        frame.subfolders.push_back(
            PendingFolder{entry.name, join(frame.folder.relative_text, entry.name), entry.name});
        break;
      case DT_REG:
        if (auto node = make_file_node(fd, entry, frame.folder)) {
          frame.nodes.push_back(std::move(*node));
          ++counter;
        }
        break;
      default:  // links, devices, FIFOs and sockets are never documents
        break;
    }
  }
  return frame;
}

// Opens `name`, a subfolder of the folder open at `parent_fd`, without
// following a link: a folder swapped for a link since the listing fails.
CommandResult<FileDescriptor> open_subfolder(int parent_fd, const std::string& name) {
  const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(permission_denied());
  return FileDescriptor(fd);
}

// Opens again the folder of `stack.back()`, whose subfolder open at
// `child_fd` has just been scanned: through "..", which costs one step
// however deep the folder lies, and only if that leads to the same folder.
// Should the subfolder have been moved meanwhile, the folder is walked to
// again from the root, name by name, and must still be the same folder.
CommandResult<FileDescriptor> reopen_parent(int root_fd, int child_fd, const std::vector<Frame>& stack) {
  const Frame& parent = stack.back();
  FileDescriptor up(openat(child_fd, "..", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  if (up.get() >= 0 && folder_identity(up.get()) == parent.identity) return up;
  std::string path;
  for (const Frame& frame : stack) path = join(path, frame.folder.raw_name);
  auto walked = open_beneath_by_walk(root_fd, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (!walked || folder_identity(walked->get()) != parent.identity) return fail(permission_denied());
  return std::move(*walked);
}

FileNode make_folder_node(Frame&& frame) {
  FileNode node;
  node.name = std::move(frame.folder.name);
  node.relative_path = std::move(frame.folder.relative_text);
  node.kind = FileKind::kDirectory;
  node.children = std::move(frame.nodes);
  return node;
}

// The bytes of `folder` below `root`, '/'-separated.
std::string raw_relative_path(const std::filesystem::path& root, const std::filesystem::path& folder) {
  std::string relative;
  const auto parts = folder.lexically_relative(root);
  for (const auto& part : parts) {
    if (part.empty() || part == ".") continue;
    if (!relative.empty()) relative += '/';
    relative += part.native();
  }
  return relative;
}

// The scan of `folder` below the root open at `root_fd`.
CommandResult<std::vector<FileNode>> scan_below(int root_fd, const std::filesystem::path& root,
                                                const std::filesystem::path& folder, std::uint64_t& counter) {
  PendingFolder start{raw_relative_path(root, folder), workspace_relative_path(root, folder), std::string()};
  auto start_fd = open_beneath(root_fd, start.raw_name, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (!start_fd) return fail(permission_denied());
  auto first = list_folder(std::move(*start_fd), std::move(start), counter);
  if (!first) return fail(std::move(first).error());
  std::vector<Frame> stack;
  stack.push_back(std::move(*first));
  for (;;) {
    Frame& top = stack.back();
    if (top.next_subfolder < top.subfolders.size()) {
      PendingFolder next = std::move(top.subfolders[top.next_subfolder++]);
      auto opened = open_subfolder(top.descriptor.get(), next.raw_name);
      if (!opened) return fail(std::move(opened).error());
      top.descriptor = FileDescriptor();
      auto listed = list_folder(std::move(*opened), std::move(next), counter);
      if (!listed) return fail(std::move(listed).error());
      stack.push_back(std::move(*listed));
      continue;
    }
    Frame finished = std::move(stack.back());
    stack.pop_back();
    sort_file_nodes(finished.nodes);
    if (stack.empty()) return std::move(finished.nodes);
    auto reopened = reopen_parent(root_fd, finished.descriptor.get(), stack);
    if (!reopened) return fail(std::move(reopened).error());
    stack.back().descriptor = std::move(*reopened);
    // A folder with no Markdown file at any depth is left out.
    if (!finished.nodes.empty()) stack.back().nodes.push_back(make_folder_node(std::move(finished)));
  }
}

}  // namespace

DirectoryReader set_directory_reader_for_testing(DirectoryReader reader) {
  return std::exchange(directory_reader, reader);
}

bool is_skipped_name(std::string_view name) {
  return name == ".git" || name == ".DS_Store" || name == "node_modules" || name.starts_with(".~");
}

const struct dirent* next_readable_entry(DIR* listing) {
  for (;;) {
    errno = 0;
    const struct dirent* entry = directory_reader(listing);
    if (!entry) return nullptr;  // the end, or a failed read that ends the listing
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return entry;
  }
}

CommandResult<std::vector<FileNode>> scan_workspace_dir(const std::filesystem::path& root,
                                                        const std::filesystem::path& folder,
                                                        std::uint64_t& counter) {
  FileDescriptor root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.get() < 0) return fail(permission_denied());
  return scan_below(root_fd.get(), root, folder, counter);
}

CommandResult<OpenedFolder> open_workspace_dir(std::string_view path) {
  const auto not_found = [] {
    return fail(make_app_error(error_code::kWorkspaceNotFound, std::string(kWorkspaceNotFoundMessage)));
  };
  // A text with U+0000 would be cut short by the system call: it names no path.
  if (path.find('\0') != std::string_view::npos) return not_found();
  const std::string path_text(path);
  std::unique_ptr<char, FreeDeleter> resolved(realpath(path_text.c_str(), nullptr));
  if (!resolved) return not_found();
  std::filesystem::path root(resolved.get());

  // The folder is opened once, by its canonical path with no link on the
  // way, and scanned through that descriptor; its identity is kept, so that
  // later reads can tell whether the path still leads to this very folder.
  auto root_fd = open_without_links(root, O_PATH | O_DIRECTORY);
  const auto identity = root_fd ? folder_identity(root_fd->get()) : std::nullopt;
  if (!identity) {
    return fail(make_app_error(error_code::kInvalidWorkspace, std::string(kInvalidWorkspaceMessage)));
  }
  std::uint64_t counter = 0;
  auto files = scan_below(root_fd->get(), root, root, counter);
  if (!files) return fail(std::move(files).error());

  OpenedFolder opened;
  const std::string last = root.filename().native();
  opened.info.name = !last.empty() && is_valid_utf8(last) ? last : std::string(kUnnamedWorkspace);
  opened.info.path = to_lossy_utf8(root.native());
  opened.info.files = std::move(*files);
  opened.info.markdown_count = counter;
  opened.root = std::move(root);
  opened.root_identity = *identity;
  return opened;
}

}  // namespace orvane
