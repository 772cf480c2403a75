#pragma once
// The knowledge index's four operations on the database. The knowledge
// subsystem runs no SQL itself; it reads and writes the index only through
// these. Each one holds the Database lock for its whole run, prepares its
// statements from fixed texts and reports every failure as text: "database
// mutex poisoned", the engine's message, or the description of a failed
// column read. List reads are all or nothing: the first failure drops every
// row read so far.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "knowledge/knowledge_records.h"

namespace orvane {

// One active document as the knowledge index sees it.
struct DocumentRow {
  std::string id;
  std::string relative_path;

  friend bool operator==(const DocumentRow&, const DocumentRow&) = default;
};

// The resolved references from one document to another, counted (≥ 1).
struct EdgeCountRow {
  std::string source_document_id;
  std::string target_document_id;
  std::uint64_t reference_count = 0;

  friend bool operator==(const EdgeCountRow&, const EdgeCountRow&) = default;
};

// One stored reference that points at a given document.
struct BacklinkRow {
  std::string source_id;
  std::string source_relative_path;
  std::string raw_target;
  std::optional<std::string> heading;
  std::optional<std::string> display_text;
  std::uint64_t line = 0;
  std::string context;

  friend bool operator==(const BacklinkRow&, const BacklinkRow&) = default;
};

struct GraphData {
  std::vector<DocumentRow> documents;  // NOCASE order of relative_path
  std::vector<EdgeCountRow> edges;     // byte order of (source id, target id)
};

namespace persistence {

class Database;

// The workspace's active documents in ascending byte order of relative_path.
Expected<std::vector<DocumentRow>> list_active_documents(Database& database, std::string_view workspace_id);

// The workspace's active documents in NOCASE order of relative_path, and the
// counts of resolved references between active documents, both read under
// one lock. The edge rows are sorted by (source, target) bytes after reading,
// so their order never rests on the engine's query plan.
Expected<GraphData> load_graph_data(Database& database, std::string_view workspace_id);

// Replaces every heading and reference row of the workspace's documents
// (soft-deleted ones included) by `documents`, in one transaction. On
// failure the transaction is rolled back and the old rows stay.
Status<> replace_knowledge_index(Database& database, std::string_view workspace_id,
                                 const std::vector<IndexedDocument>& documents);

// Every stored reference resolved to `document_id` whose source is active,
// in NOCASE order of the source's path, then by line. No workspace filter.
Expected<std::vector<BacklinkRow>> query_backlinks(Database& database, std::string_view document_id);

}  // namespace persistence
}  // namespace orvane
