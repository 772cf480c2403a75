/*
 * Answers which active document of a workspace a link target names, as references carrying id,
 * path and file name. resolve_workspace_link reads the active rows once, maps ids to row
 * positions, builds the link index from those same rows and runs the shared resolver. It then
 * turns the resolver's ids back into references through the position map. resolve_wiki_link wraps
 * it as a command that first needs an open workspace.
 */
#include "knowledge/wiki_link_resolution.h"

#include <unordered_map>

#include "core/json_writer.h"
#include "knowledge/resolver/link_resolver.h"
#include "workspace/workspace_state.h"

namespace orvane {
namespace {

// Row positions by id; the first row wins, as the ids are looked up "first
// row with that id".
std::unordered_map<std::string_view, std::size_t> index_rows_by_id(const std::vector<DocumentRow>& rows) {
  std::unordered_map<std::string_view, std::size_t> positions;
  positions.reserve(rows.size());
  // The keys view the ids inside rows, so the map is valid only while those rows live unchanged.
  for (std::size_t i = 0; i < rows.size(); ++i) positions.try_emplace(rows[i].id, i);
  return positions;
}

std::vector<DocumentRef> collect_candidate_refs(const std::vector<std::string>& ids,
                                                const std::vector<DocumentRow>& rows,
                                                const std::unordered_map<std::string_view, std::size_t>& positions) {
  std::vector<DocumentRef> refs;
  refs.reserve(ids.size());
  for (const std::string& id : ids) {
    // Index and positions come from the same rows, so every id the resolver returns has a row; an
    // id without one would be skipped.
    if (const auto found = positions.find(id); found != positions.end()) {
      refs.push_back(make_document_ref(rows[found->second]));
    }
  }
  return refs;
}

}  // namespace

DocumentRef make_document_ref(const DocumentRow& row) {
  return DocumentRef{row.id, row.relative_path, std::string(file_name_or_path(row.relative_path))};
}

void write_json(JsonWriter& out, const DocumentRef& ref) {
  out.begin_object();
  write_member(out, "documentId", ref.document_id);
  write_member(out, "relativePath", ref.relative_path);
  write_member(out, "name", ref.name);
  out.end_object();
}

void write_json(JsonWriter& out, const LinkResolution& result) {
  out.begin_object();
  write_member(out, "status", resolution_status_text(result.status));
  write_member(out, "target", result.target);
  write_member(out, "candidates", result.candidates);
  out.end_object();
}

Expected<LinkResolution> resolve_workspace_link(persistence::Database& database, std::string_view workspace_id,
                                                std::string_view source_id, std::string_view raw_target) {
  auto rows = persistence::list_active_documents(database, workspace_id);
  if (!rows) return fail(std::move(rows).error());
  const auto positions = index_rows_by_id(*rows);
  const auto source = positions.find(source_id);
  // A source absent from the active rows fails before any index is built.
  if (source == positions.end()) return fail(std::string(kSourceDocumentNotActive));

  const LinkIndex index = build_link_index(*rows);
  // The source row is passed so relative targets resolve against its folder.
  const TargetResolution resolution = resolve_wiki_target(index, (*rows)[source->second], raw_target);

  LinkResolution result;
  result.status = resolution.status;
  if (resolution.target) {
    // The first row with that id supplies the reference, as in the candidate list.
    if (const auto found = positions.find(*resolution.target); found != positions.end()) {
      result.target = make_document_ref((*rows)[found->second]);
    }
  }
  // Candidates keep the resolver's order: the target alone, or distinct ids in byte order when
  // ambiguous.
  result.candidates = collect_candidate_refs(resolution.candidates, *rows, positions);
  return result;
}

CommandResult<LinkResolution> resolve_wiki_link(std::string_view source_document_id, std::string_view raw_target,
                                                WorkspaceState& workspace, persistence::Database& persistence) {
  auto workspace_id = current_workspace_id(workspace);
  if (!workspace_id) return fail(std::move(workspace_id).error());
  auto result = resolve_workspace_link(persistence, *workspace_id, source_document_id, raw_target);
  if (!result) return fail(make_app_error(error_code::kLinkResolutionError, std::move(result).error()));
  return std::move(*result);
}

}  // namespace orvane
