#pragma once
// resolve_wiki_link: which document one link target, written in one
// document, names. Resolves live against a fresh link index of the open
// workspace's active documents, with the same resolver the rebuild uses, so
// the answer agrees with the status the last rebuild stored. Reads no
// Markdown file and writes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/expected.h"
#include "knowledge/knowledge_records.h"
#include "persistence/knowledge_queries.h"

namespace orvane {

class JsonWriter;
class WorkspaceState;

inline constexpr std::string_view kSourceDocumentNotActive = "source document is not active";

struct DocumentRef {
  std::string document_id;
  std::string relative_path;
  std::string name;  // the last path component, extension included

  friend bool operator==(const DocumentRef&, const DocumentRef&) = default;
};

struct LinkResolution {
  ResolutionStatus status = ResolutionStatus::kUnresolved;
  std::optional<DocumentRef> target;   // only when resolved
  std::vector<DocumentRef> candidates;  // resolved: the target; ambiguous: ≥2 by id; unresolved: none
};

DocumentRef make_document_ref(const DocumentRow& row);

void write_json(JsonWriter& out, const DocumentRef& ref);      // {"documentId","relativePath","name"}
void write_json(JsonWriter& out, const LinkResolution& result);  // {"status","target","candidates"}

// Fails with the text of list_active_documents, or "source document is not
// active" when no active row of the workspace has exactly `source_id`.
Expected<LinkResolution> resolve_workspace_link(persistence::Database& database, std::string_view workspace_id,
                                                std::string_view source_id, std::string_view raw_target);

// The command: INTERNAL_ERROR / WORKSPACE_NOT_OPEN from the state,
// LINK_RESOLUTION_ERROR with the failure text unchanged.
CommandResult<LinkResolution> resolve_wiki_link(std::string_view source_document_id, std::string_view raw_target,
                                                WorkspaceState& workspace, persistence::Database& persistence);

}  // namespace orvane
