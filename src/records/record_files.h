#pragma once
// File access shared by the theme store and the plugin manager. Every
// failure is the system's text in the C locale with " (os error N)"; a path
// holding U+0000 names no file ("No such file or directory"), and running
// out of memory while reading is the read's failure ("Cannot allocate
// memory"), never the process's end.
//
// - Reads are bounded: at most `limit` + 1 bytes are ever read, so a file
//   that grows after its size was checked still gets the size message, and
//   a file that is not a regular one is never read (a FIFO would block).
// - Writes go through a temporary file in the same folder that is created
//   afresh (never through a link planted at its name) and then renamed over
//   the target in one atomic step, so a failure never leaves the target
//   missing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace orvane {

// The whole content of the regular file at `path` (links followed), or
// `too_large` when it is not a regular file or holds more than `limit`
// bytes, or the system's text when it cannot be examined or read.
Expected<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit,
                                        std::string_view too_large);

// The content of the file at `path` (links followed) when it is a regular
// file; nothing when it is absent or cannot be examined; the system's text
// for a failed read. Anything else at the path is refused without being
// read: a folder with the system's "Is a directory" text, any other special
// file (a FIFO, a socket, a device) with its "Invalid argument" text. A file
// holding more than `ceiling` bytes fails with the system's "File too large"
// text: the ceiling is not a format rule, only what keeps a runaway file
// from taking the process's memory.
Expected<std::optional<std::string>> read_if_regular_file(const std::filesystem::path& path, std::size_t ceiling);

// The names of the entries of `folder` ("." and ".." aside) in ascending
// byte order, or the system's text when the folder cannot be opened.
Expected<std::vector<std::string>> list_folder_names(const std::filesystem::path& folder);

// The text after the last dot of `name`; empty when there is none or when
// the only dot begins the name (".json" has no extension).
std::string_view file_extension(std::string_view name);

// Creates `folder` with every missing parent; an existing folder is fine.
Status<> create_folder(const std::filesystem::path& folder);

// Writes `bytes` to `temporary` (replacing any leftover there without
// following a link) and renames it over `target`.
Status<> write_through_temporary(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                 std::string_view bytes);

// Removes the directory entry at `path`; a folder is never removed.
Status<> remove_file(const std::filesystem::path& path);

}  // namespace orvane
