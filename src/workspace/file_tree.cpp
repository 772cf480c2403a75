/*
 * Supports the workspace file tree with JSON writers for nodes and workspace info, path helpers
 * and the tree's ordering. Sorting puts directories before files, then orders by a lower-case key
 * built through UTF-16 with ICU's root-locale mapping. sort_file_nodes computes each key once and
 * sorts indices stably.
 */
#include "workspace/file_tree.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <numeric>

#include "core/json_writer.h"
#include "core/utf8.h"

namespace orvane {
namespace {

// A UTF-8 text of n bytes never needs more than n UTF-16 units, so n + 1 fits. Bad sequences
// become U+FFFD, and any other failure gives an empty string.
std::u16string to_utf16(std::string_view text) {
  std::u16string wide(text.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  wide.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return wide;
}

std::string to_utf8(const std::u16string& wide) {
  // Each UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair makes four from two
  // units, so this size fits.
  std::string text(wide.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, wide.data(),
                     static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
  text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return text;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Only ASCII letters are folded; every other byte must match exactly.
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

void write_json(JsonWriter& out, FileKind kind) {
  out.string(kind == FileKind::kDirectory ? "directory" : "file");
}

void write_json(JsonWriter& out, const FileNode& node) {
  out.begin_object();
  write_member(out, "documentId", node.document_id);
  write_member(out, "name", node.name);
  write_member(out, "relativePath", node.relative_path);
  write_member(out, "kind", node.kind);
  write_member(out, "size", node.size);
  write_member(out, "modifiedAt", node.modified_at);
  write_member(out, "children", node.children);
  out.end_object();
}

void write_json(JsonWriter& out, const WorkspaceInfo& info) {
  out.begin_object();
  write_member(out, "id", info.id);
  write_member(out, "name", info.name);
  write_member(out, "path", info.path);
  write_member(out, "files", info.files);
  write_member(out, "markdownCount", info.markdown_count);
  out.end_object();
}

// Takes the text after the last '/' and requires "md" after its last dot, in any ASCII case.
// "notes/A.MD" passes; ".md" (dot first) and "a.md/" (empty name) do not.
bool has_markdown_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return ascii_equal_ignoring_case(extension, "md");
}

std::string workspace_relative_path(const std::filesystem::path& root, const std::filesystem::path& path) {
  // Root components are counted, not compared, so path must lie under root. For root "/w/" and
  // path "/w/a/b.md", at moves past "/" and "w", the loop stops at the empty third part, and
  // "a/b.md" remains.
  auto at = path.begin();
  for (auto part = root.begin(); part != root.end() && at != path.end(); ++part, ++at) {
    // A trailing separator of the root shows up as an empty last component.
    if (part->empty()) break;
  }
  std::string relative;
  for (; at != path.end(); ++at) {
    if (at->empty()) continue;
    if (!relative.empty()) relative += '/';
    relative += at->native();
  }
  return to_lossy_utf8(relative);
}

std::optional<std::uint64_t> unix_seconds(const struct timespec& time) {
  // Times before 1970 give no value rather than wrapping to a huge unsigned number.
  if (time.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(time.tv_sec);
}

std::string lower_case_key(std::string_view name) {
  const std::u16string wide = to_utf16(name);
  std::u16string lower(wide.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale ("") gives the language-neutral mapping, whatever the
    // process locale is.
    const int32_t length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                        static_cast<int32_t>(wide.size()), "", &status);
    // On overflow ICU reports the needed length, and the second attempt uses it. Any other ICU
    // failure yields an empty key.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lower.resize(static_cast<std::size_t>(length));
      continue;
    }
    lower.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return to_utf8(lower);
  }
  // Reached only when both attempts overflow; the key is then the name unchanged.
  return std::string(name);
}

bool compare_file_nodes(const FileNode& a, const FileNode& b) {
  if (a.kind != b.kind) return a.kind == FileKind::kDirectory;
  return lower_case_key(a.name) < lower_case_key(b.name);
}

void sort_file_nodes(std::vector<FileNode>& nodes) {
  std::vector<std::string> keys;
  keys.reserve(nodes.size());
  for (const FileNode& node : nodes) keys.push_back(lower_case_key(node.name));
  std::vector<std::size_t> order(nodes.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps nodes with equal kind and key in their input order, which std::sort does
  // not promise.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (nodes[a].kind != nodes[b].kind) return nodes[a].kind == FileKind::kDirectory;
    return keys[a] < keys[b];
  });
  std::vector<FileNode> sorted;
  sorted.reserve(nodes.size());
  for (std::size_t index : order) sorted.push_back(std::move(nodes[index]));
  nodes = std::move(sorted);
}

}  // namespace orvane
