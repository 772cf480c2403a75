#pragma once
// Finding, checking and reading one Markdown document of the open workspace.
//
// The rules run in a fixed order and the first that fails decides the
// answer: blank path, existence, containment, kind, metadata, size, content.
// On Linux: "." and ".." are resolved lexically before the path is
// canonicalised with realpath (never above "/"); '/' is the only separator;
// an absolute path is taken as it is. The file is then opened below the
// root without following any link, without blocking, and only if it is a
// regular file; at most the limit plus one byte is read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace orvane {

class JsonWriter;

inline constexpr std::uint64_t kMarkdownDisplayLimit = 20 * 1024 * 1024;

inline constexpr std::string_view kInvalidPathMessage = "文档路径不能为空";
inline constexpr std::string_view kFileNotFoundMessage = "Markdown 文件不存在";
inline constexpr std::string_view kPathOutsideWorkspaceMessage = "拒绝访问工作区以外的路径";
inline constexpr std::string_view kInvalidDocumentMessage = "只能读取工作区内的 Markdown 文件";
inline constexpr std::string_view kMetadataUnreadableMessage = "无法读取文件信息";
inline constexpr std::string_view kFileTooLargeMessage = "Markdown 文件超过 20 MB 限制";
inline constexpr std::string_view kInvalidEncodingMessage = "文件不是有效的 UTF-8 文本";
inline constexpr std::string_view kUntitledDocument = "Untitled.md";

struct MarkdownDocument {
  std::string document_id;  // empty until read_markdown fills it in
  std::string relative_path;
  std::string name;
  std::string content;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> modified_at;
};

void write_json(JsonWriter& out, const MarkdownDocument& document);

// Reads `relative_path` (as the page sent it) below the canonical `root`.
// Errors: INVALID_PATH, FILE_NOT_FOUND, PATH_OUTSIDE_WORKSPACE,
// INVALID_DOCUMENT, FILE_TOO_LARGE, INVALID_ENCODING, with fixed messages.
CommandResult<MarkdownDocument> read_markdown_file(const std::filesystem::path& root,
                                                   std::string_view relative_path);

// Reads `fd` to its end but never more than `limit` + 1 bytes, so a file that
// grew after its size was checked is seen as too large without filling
// memory. Fails with errno.
Expected<std::string, int> read_at_most(int fd, std::uint64_t size_hint, std::uint64_t limit);

// INVALID_ENCODING with its fixed message; the system's error is dropped.
AppError invalid_encoding_error(int system_error);

// `root` joined with `relative` by the lexical rules above: an absolute
// `relative` replaces the root, "." is dropped, ".." removes the component
// before it but never goes above "/".
std::filesystem::path join_lexically(const std::filesystem::path& root, std::string_view relative);

}  // namespace orvane
