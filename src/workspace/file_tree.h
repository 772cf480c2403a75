#pragma once
// The workspace's file tree as the page reads it, and the rules the scan and
// the document reader share: the Markdown extension test, relative paths,
// file times and the order of a folder's entries.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class JsonWriter;

enum class FileKind { kDirectory, kFile };

struct FileNode {
  std::optional<std::string> document_id;  // files only, set by open_workspace
  std::string name;
  std::string relative_path;
  FileKind kind = FileKind::kFile;
  std::optional<std::uint64_t> size;         // files only
  std::optional<std::uint64_t> modified_at;  // files only; absent before 1970
  std::vector<FileNode> children;            // folders only, never empty
};

struct WorkspaceInfo {
  std::string id;  // empty until open_workspace fills it in
  std::string name;
  std::string path;  // the canonical root as (lossy) text
  std::vector<FileNode> files;
  std::uint64_t markdown_count = 0;
};

void write_json(JsonWriter& out, FileKind kind);
void write_json(JsonWriter& out, const FileNode& node);
void write_json(JsonWriter& out, const WorkspaceInfo& info);

// True when the last component of `path` has an extension that is exactly
// "md" in any ASCII case. ".md", "..", "a" and "a." have none or another.
bool has_markdown_extension(std::string_view path);

// `path` with the components of `root` removed from its front, as
// '/'-separated lossy text; "" for the root itself. Both are absolute paths
// and `path` lies inside `root`. A backslash is an ordinary name character
// on Linux and stays as it is.
std::string workspace_relative_path(const std::filesystem::path& root, const std::filesystem::path& path);

// Whole seconds since 1970 of a file time; absent for a time before 1970.
std::optional<std::uint64_t> unix_seconds(const struct timespec& time);

// The sort key of a name: its full Unicode lower-case mapping (root locale,
// so final sigma and one-to-many mappings apply) as UTF-8.
std::string lower_case_key(std::string_view name);

// The order of one folder's entries: folders first, then by the lower-case
// keys compared as bytes.
bool compare_file_nodes(const FileNode& a, const FileNode& b);

// Stable-sorts `nodes` by compare_file_nodes, computing each key once.
void sort_file_nodes(std::vector<FileNode>& nodes);

}  // namespace orvane
