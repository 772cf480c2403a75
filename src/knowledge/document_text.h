#pragma once
// Reading a document's text for the index rebuild: the whole file as strict
// UTF-8, up to kIndexReadLimit bytes. The file is opened below the workspace root
// without following any link and without blocking, and read only when what
// was opened is a regular file, so a FIFO or a device put in a document's
// place can neither hang the rebuild nor feed it. Every failure (missing,
// no permission, not a regular file, ill-formed UTF-8, larger than the
// limit, no memory left) is the same "no text": the rebuild skips such a
// document without a word.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/safe_open.h"

namespace orvane::knowledge {

// The largest file the rebuild reads, 64 MiB. Larger than the 20 MiB that a
// document may have to be shown, so a note too long to display still has
// its links and headings indexed; small enough that one file can neither
// exhaust memory nor hold the window for more than a moment (a file whose
// size is reported larger, or that grows past it while read, is skipped).
inline constexpr std::size_t kIndexReadLimit = 64 * 1024 * 1024;

// The workspace root opened for lookups below it; an invalid descriptor
// when it cannot be opened, and then every read below it fails.
FileDescriptor open_root_folder(const std::filesystem::path& root);

// The workspace root opened for lookups below it, only if `root` still leads,
// with no link on the way, to the folder that was opened (`identity`).
// Nothing when that folder was moved or deleted, or the path now names a
// link or another folder: its text must not stand in for the workspace's.
std::optional<FileDescriptor> open_opened_root(const std::filesystem::path& root, const FolderIdentity& identity);

// Reads the file at the '/'-separated `relative_path` below `root_fd` into
// `content` (replacing what it held; its capacity is reused, so one buffer
// serves a whole rebuild). False, with `content` unspecified, when the file
// cannot be read as UTF-8 text.
bool read_document_text(int root_fd, std::string_view relative_path, std::string& content);

}  // namespace orvane::knowledge
