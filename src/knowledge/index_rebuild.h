#pragma once
// The index rebuild: parse and resolve every active document of a workspace
// and replace its heading and reference rows in one transaction. The only
// writer of those rows; open_workspace runs it after every synchronisation,
// and the command rebuild_knowledge_index runs it for the open workspace.
//
// No lock is held while files are read and parsed: the document list and
// the replacement each take the Database lock for themselves.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/app_error.h"
#include "core/expected.h"
#include "knowledge/knowledge_records.h"
#include "knowledge/parser/markdown_parser.h"
#include "knowledge/resolver/link_resolver.h"
#include "workspace/safe_open.h"

namespace orvane {

// Why a rebuild read nothing: the workspace folder is no longer where it was
// opened, or its path now leads through a link or to another folder.
inline constexpr std::string_view kWorkspaceRootChangedMessage =
    "the workspace folder was moved, deleted or replaced since it was opened; open it again";

class JsonWriter;
class WorkspaceState;
namespace persistence {
class Database;
}

struct IndexStats {
  std::uint64_t documents_indexed = 0;
  std::uint64_t references_total = 0;  // always resolved + unresolved + ambiguous
  std::uint64_t resolved = 0;
  std::uint64_t unresolved = 0;
  std::uint64_t ambiguous = 0;

  friend bool operator==(const IndexStats&, const IndexStats&) = default;
};

// {"documentsIndexed","referencesTotal","resolved","unresolved","ambiguous"}
void write_json(JsonWriter& out, const IndexStats& stats);

// Resolves the parsed references of `row` against `index` and counts them
// (and the document) into `stats`.
IndexedDocument index_document(const LinkIndex& index, const DocumentRow& row, ParsedDocument parsed,
                               IndexStats& stats);

// Rebuilds the index of one workspace. A document whose file cannot be read
// as UTF-8 is skipped and left without rows; it still counts as a link
// target, since the link index is built from the document rows. Every file
// is read below the folder that was opened: when `root` no longer leads to
// it (`root_identity`) through no link, nothing is read and the rebuild
// fails with kWorkspaceRootChangedMessage. Otherwise fails with the text of
// list_active_documents or replace_knowledge_index, unchanged. On failure
// the stored rows are those of before.
Expected<IndexStats> rebuild_workspace_index(const std::filesystem::path& root, const FolderIdentity& root_identity,
                                             std::string_view workspace_id, persistence::Database& database);

// The command: INTERNAL_ERROR / WORKSPACE_NOT_OPEN from the state, INDEX_ERROR
// with the rebuild's failure text.
CommandResult<IndexStats> rebuild_knowledge_index(WorkspaceState& workspace, persistence::Database& persistence);

}  // namespace orvane
