#pragma once
// get_knowledge_graph: the documents of the open workspace and the resolved
// links between them, as the last rebuild stored them. Global mode keeps the
// first documents in path order; centred mode keeps the documents within a
// few undirected link steps of one document, found breadth first. Nothing
// is cached: the graph is built afresh from one read of the rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/expected.h"
#include "persistence/knowledge_queries.h"

namespace orvane {

class JsonWriter;
class WorkspaceState;

inline constexpr std::string_view kCenterDocumentNotActive = "center document is not active";

struct GraphNode {
  std::string id;
  std::string label;  // the file stem, or the whole path when there is none
  std::string relative_path;
  std::uint64_t degree = 0;  // over the returned edges; a self-loop counts twice
  bool is_center = false;

  friend bool operator==(const GraphNode&, const GraphNode&) = default;
};

struct GraphEdge {
  std::string id;  // "<source>:<target>"
  std::string source;
  std::string target;
  std::uint64_t reference_count = 0;

  friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

struct KnowledgeGraph {
  std::vector<GraphNode> nodes;  // document order
  std::vector<GraphEdge> edges;  // edge-row order
  bool truncated = false;
};

void write_json(JsonWriter& out, const GraphNode& node);
void write_json(JsonWriter& out, const GraphEdge& edge);
void write_json(JsonWriter& out, const KnowledgeGraph& graph);

// The graph of already loaded rows. Fails only with "center document is not
// active". Limits are clamped before anything is sized from them.
Expected<KnowledgeGraph> make_knowledge_graph(const GraphData& data, const std::optional<std::string>& center,
                                              std::optional<std::uint8_t> depth, std::optional<std::uint64_t> limit);

// load_graph_data, then make_knowledge_graph; fails with either's text.
Expected<KnowledgeGraph> build_knowledge_graph(persistence::Database& database, std::string_view workspace_id,
                                               const std::optional<std::string>& center,
                                               std::optional<std::uint8_t> depth, std::optional<std::uint64_t> limit);

// The command: INTERNAL_ERROR / WORKSPACE_NOT_OPEN from the state,
// GRAPH_ERROR with the failure text unchanged.
CommandResult<KnowledgeGraph> get_knowledge_graph(const std::optional<std::string>& center_document_id,
                                                  std::optional<std::uint8_t> depth, std::optional<std::uint64_t> limit,
                                                  WorkspaceState& workspace, persistence::Database& persistence);

}  // namespace orvane
