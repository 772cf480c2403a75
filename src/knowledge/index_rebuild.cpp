/*
 * Rebuilds a workspace's stored heading and reference rows. rebuild_knowledge_index reads the root
 * path, root identity and workspace id from the workspace state, then calls
 * rebuild_workspace_index. That function lists the active documents, opens the root once and
 * builds the link index from all rows. It then reads, parses and resolves each readable file
 * through index_document, and finally hands every result to replace_knowledge_index in one call.
 * IndexStats is passed to index_document by reference and counted up as each reference is
 * classified.
 */
#include "knowledge/index_rebuild.h"

#include <vector>

#include "core/json_writer.h"
#include "knowledge/document_text.h"
#include "persistence/knowledge_queries.h"
#include "workspace/workspace_state.h"

namespace orvane {
namespace {

// Each reference raises the total and exactly one of the three status counters, which keeps
// references_total equal to their sum.
void count_status(IndexStats& stats, ResolutionStatus status) {
  ++stats.references_total;
  switch (status) {
    case ResolutionStatus::kResolved:
      ++stats.resolved;
      break;
    case ResolutionStatus::kUnresolved:
      ++stats.unresolved;
      break;
    case ResolutionStatus::kAmbiguous:
      ++stats.ambiguous;
      break;
  }
}

}  // namespace

void write_json(JsonWriter& out, const IndexStats& stats) {
  out.begin_object();
  write_member(out, "documentsIndexed", stats.documents_indexed);
  write_member(out, "referencesTotal", stats.references_total);
  write_member(out, "resolved", stats.resolved);
  write_member(out, "unresolved", stats.unresolved);
  write_member(out, "ambiguous", stats.ambiguous);
  out.end_object();
}

IndexedDocument index_document(const LinkIndex& index, const DocumentRow& row, ParsedDocument parsed,
                               IndexStats& stats) {
  IndexedDocument document;
  document.document_id = row.id;
  document.headings = std::move(parsed.headings);
  document.references.reserve(parsed.references.size());
  for (ParsedReference& reference : parsed.references) {
    const TargetStatus resolution = classify_wiki_target(index, row, reference.target);
    count_status(stats, resolution.status);
    DocumentReference stored;
    // The reference's strings are moved out of `parsed`, which index_document owns by value; the
    // target id is copied only when the classifier returned one.
    stored.raw_target = std::move(reference.target);
    stored.context = std::move(reference.context);
    if (resolution.target) stored.target_document_id = *resolution.target;
    stored.heading = std::move(reference.heading);
    stored.display_text = std::move(reference.display_text);
    stored.line = reference.line;
    stored.status = resolution.status;
    document.references.push_back(std::move(stored));
  }
  // A document counts as indexed even when it has no references or headings.
  ++stats.documents_indexed;
  return document;
}

Expected<IndexStats> rebuild_workspace_index(const std::filesystem::path& root, const FolderIdentity& root_identity,
                                             std::string_view workspace_id, persistence::Database& database) {
  auto rows = persistence::list_active_documents(database, workspace_id);
  if (!rows) return fail(std::move(rows).error());

  // The root is opened once and every file is read below that descriptor,
  // so a folder swapped, moved or deleted after this check cannot lead the
  // reads elsewhere either. A root that cannot be reached fails the rebuild
  // rather than counting every file as unreadable, which would wipe the
  // stored index.
  const auto root_fd = knowledge::open_opened_root(root, root_identity);
  if (!root_fd) return fail(std::string(kWorkspaceRootChangedMessage));
  const LinkIndex index = build_link_index(*rows);

  IndexStats stats;
  std::vector<IndexedDocument> documents;
  documents.reserve(rows->size());
  // One string serves every read, so its capacity grows to the largest file read instead of being
  // reallocated for each document.
  std::string text;
  for (const DocumentRow& row : *rows) {
    // A skipped document adds nothing to `documents` or to any counter, so documentsIndexed can be
    // lower than the number of listed rows.
    if (!knowledge::read_document_text(root_fd->get(), row.relative_path, text)) continue;
    documents.push_back(index_document(index, row, parse_markdown_knowledge(text), stats));
  }

  // Nothing is written until every document has been read and resolved; a failure here returns the
  // replacement's error text and no stats.
  if (auto replaced = persistence::replace_knowledge_index(database, workspace_id, documents); !replaced) {
    return fail(std::move(replaced).error());
  }
  return stats;
}

CommandResult<IndexStats> rebuild_knowledge_index(WorkspaceState& workspace, persistence::Database& persistence) {
  auto root = current_workspace_root(workspace);
  if (!root) return fail(std::move(root).error());
  auto root_identity = current_workspace_root_identity(workspace);
  if (!root_identity) return fail(std::move(root_identity).error());
  auto workspace_id = current_workspace_id(workspace);
  if (!workspace_id) return fail(std::move(workspace_id).error());
  auto stats = rebuild_workspace_index(*root, *root_identity, *workspace_id, persistence);
  // Only the rebuild's failure is wrapped as an index error; the state lookups above pass their
  // own errors through unchanged.
  if (!stats) return fail(make_app_error(error_code::kIndexError, std::move(stats).error()));
  return std::move(*stats);
}

}  // namespace orvane
