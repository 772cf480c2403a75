#pragma once
// Opening the chosen folder as the workspace: its canonical root and the
// sorted tree of the Markdown files below it. The scan only reads; nothing
// is kept between calls.
//
// Linux rules: the root is canonicalised with realpath; every symbolic link
// below it, to a file or a folder, is skipped and never followed; only
// regular files are documents; a name that is not valid UTF-8 is skipped
// too, file or folder, since its text could neither be opened again nor
// told apart from another such name. Each folder is opened from its
// parent's descriptor without following links, so a folder swapped for a
// link during the scan cannot lead out of it, and a tree nested beyond the
// system's path length opens like any other. The scan works from a list
// rather than by recursion and keeps a fixed number of descriptors open, so
// deep nesting exhausts neither the stack nor the descriptors.

#include <dirent.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "workspace/file_tree.h"
#include "workspace/safe_open.h"

namespace orvane {

inline constexpr std::string_view kWorkspaceNotFoundMessage = "无法访问所选工作区";
inline constexpr std::string_view kInvalidWorkspaceMessage = "所选路径不是文件夹";
inline constexpr std::string_view kPermissionDeniedMessage = "无法读取工作区目录";
inline constexpr std::string_view kUnnamedWorkspace = "Markdown Workspace";

struct OpenedFolder {
  std::filesystem::path root;    // canonical
  FolderIdentity root_identity;  // the folder that was scanned
  WorkspaceInfo info;            // `id` empty
};

// Canonicalises `path` (relative to the current folder when relative),
// checks that it is a folder and scans it, opened once with no link on its
// path. Errors: WORKSPACE_NOT_FOUND (no
// such path, an empty text, a text holding U+0000), INVALID_WORKSPACE (not
// a folder), PERMISSION_DENIED (a folder of the tree cannot be listed).
CommandResult<OpenedFolder> open_workspace_dir(std::string_view path);

// The sorted nodes of `folder` (inside `root`, both canonical), adding one
// to `counter` per Markdown file put into the tree. PERMISSION_DENIED when
// any folder of the tree cannot be listed; no partial tree.
CommandResult<std::vector<FileNode>> scan_workspace_dir(const std::filesystem::path& root,
                                                        const std::filesystem::path& folder,
                                                        std::uint64_t& counter);

// The next entry of a listing other than "." and "..", or nothing at its
// end. A failing read ends the listing there, silently.
const struct dirent* next_readable_entry(DIR* listing);

// Reads one entry of a listing, as readdir does. Replaceable so that tests
// can make a listing break off part-way; returns the reader it replaced.
using DirectoryReader = struct dirent* (*)(DIR*);
DirectoryReader set_directory_reader_for_testing(DirectoryReader reader);

// True for the names the scan leaves out at every depth.
bool is_skipped_name(std::string_view name);

}  // namespace orvane
