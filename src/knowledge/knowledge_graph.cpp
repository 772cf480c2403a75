/*
 * Builds the knowledge graph from already loaded document and edge rows. IdNumbers gives every id
 * a dense number: documents take 0 to n−1 in document order, and it also stores each edge's
 * numbered ends. A Selection then marks the kept numbers, either a prefix of the documents (global
 * mode) or a breadth-first walk from a centre over undirected edges (centred mode).
 * make_knowledge_graph keeps only edges whose two ends are both kept, sums their reference counts
 * into degrees, and emits nodes in document order.
 */
#include "knowledge/knowledge_graph.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "core/json_writer.h"
#include "knowledge/resolver/link_resolver.h"
#include "workspace/workspace_state.h"

namespace orvane {
namespace {

constexpr std::uint64_t kGlobalDefaultLimit = 1000;
constexpr std::uint64_t kGlobalMaxLimit = 2000;
constexpr std::uint64_t kCenteredDefaultLimit = 150;
constexpr std::uint64_t kCenteredMaxLimit = 500;
constexpr std::uint8_t kDefaultDepth = 1;
constexpr std::uint8_t kMaxDepth = 3;

// A missing limit takes the fallback and 0 becomes 1; for example, a global limit of 5000 becomes
// 2000.
std::uint64_t clamp_limit(std::optional<std::uint64_t> limit, std::uint64_t fallback, std::uint64_t most) {
  return std::clamp<std::uint64_t>(limit.value_or(fallback), 1, most);
}

// Every id the rows mention, numbered: documents first, in document order,
// then any edge end that is not a document (none, while the rows are sound).
class IdNumbers {
 public:
  // Documents are numbered first, so any number below data.documents.size() is a document and
  // indexes data.documents directly.
  explicit IdNumbers(const GraphData& data) {
    numbers_.reserve(data.documents.size());
    for (const DocumentRow& document : data.documents) number_of(document.id);
    edges_.reserve(data.edges.size());
    for (const EdgeCountRow& edge : data.edges) {
      edges_.push_back({number_of(edge.source_document_id), number_of(edge.target_document_id)});
    }
  }

  std::size_t size() const { return numbers_.size(); }
  std::optional<std::size_t> find(std::string_view id) const {
    const auto found = numbers_.find(id);
    if (found == numbers_.end()) return std::nullopt;
    return found->second;
  }
  // The numbered ends of each edge row, in row order.
  const std::vector<std::pair<std::size_t, std::size_t>>& edges() const { return edges_; }

 private:
  // try_emplace keeps the first number for a repeated id, and a new id takes the current size, so
  // numbers run 0, 1, 2 without gaps. The keys are views into the rows' strings, so `data` must
  // outlive this object.
  std::size_t number_of(std::string_view id) { return numbers_.try_emplace(id, numbers_.size()).first->second; }

  std::unordered_map<std::string_view, std::size_t> numbers_;
  std::vector<std::pair<std::size_t, std::size_t>> edges_;
};

struct Selection {
  std::vector<bool> kept;  // by id number
  bool truncated = false;
};

Selection select_global(const GraphData& data, const IdNumbers& ids, std::optional<std::uint64_t> limit) {
  const std::uint64_t kept_count = clamp_limit(limit, kGlobalDefaultLimit, kGlobalMaxLimit);
  // With 1200 documents and no limit, 1000 are kept and truncated is true; with 800, all are kept
  // and truncated is false. `kept` is sized by all ids so that non-document edge ends can index it
  // too.
  Selection selection{std::vector<bool>(ids.size(), false), data.documents.size() > kept_count};
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(kept_count, data.documents.size()));
  std::fill(selection.kept.begin(), selection.kept.begin() + static_cast<std::ptrdiff_t>(end), true);
  return selection;
}

// Undirected neighbour lists in edge-row order; a self-loop lists its
// document twice in its own list.
std::vector<std::vector<std::size_t>> neighbour_lists(const IdNumbers& ids) {
  std::vector<std::vector<std::size_t>> neighbours(ids.size());
  for (const auto& [source, target] : ids.edges()) {
    // Both directions are added so the walk follows links either way.
    neighbours[source].push_back(target);
    neighbours[target].push_back(source);
  }
  return neighbours;
}

Selection select_centered(const IdNumbers& ids, std::size_t center, std::optional<std::uint8_t> depth,
                          std::optional<std::uint64_t> limit) {
  // A depth of 0 becomes 1, and anything above 3 becomes 3.
  const std::uint8_t max_depth = std::clamp<std::uint8_t>(depth.value_or(kDefaultDepth), 1, kMaxDepth);
  const std::uint64_t kept_count = clamp_limit(limit, kCenteredDefaultLimit, kCenteredMaxLimit);
  const auto neighbours = neighbour_lists(ids);

  std::vector<bool> visited(ids.size(), false);
  std::vector<std::size_t> order{center};
  std::deque<std::pair<std::size_t, std::uint8_t>> queue{{center, 0}};
  visited[center] = true;
  // The walk runs to its end whatever the limit, so `truncated` is exact.
  while (!queue.empty()) {
    const auto [node, distance] = queue.front();
    queue.pop_front();
    // Nodes at the maximum depth are recorded but not expanded; with depth 1, only the centre's
    // direct neighbours join.
    if (distance >= max_depth) continue;
    for (const std::size_t next : neighbours[node]) {
      // Marking on enqueue puts each node into `order` once, in breadth-first order: the centre
      // first, then distance 1, then distance 2.
      if (visited[next]) continue;
      visited[next] = true;
      order.push_back(next);
      queue.emplace_back(next, static_cast<std::uint8_t>(distance + 1));
    }
  }

  // Because `order` starts with the centre and kept_count is at least 1, the centre is always
  // kept. With 200 reachable nodes and the default 150, the first 150 found are kept and truncated
  // is true.
  Selection selection{std::vector<bool>(ids.size(), false), order.size() > kept_count};
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(kept_count, order.size()));
  for (std::size_t i = 0; i < end; ++i) selection.kept[order[i]] = true;
  return selection;
}

bool edge_within_nodes(const std::vector<bool>& kept, const std::pair<std::size_t, std::size_t>& edge) {
  return kept[edge.first] && kept[edge.second];
}

GraphNode make_graph_node(const DocumentRow& document, std::uint64_t degree, bool is_center) {
  const auto stem = file_stem(document.relative_path);
  return GraphNode{document.id, std::string(stem ? *stem : std::string_view(document.relative_path)),
                   document.relative_path, degree, is_center};
}

GraphEdge make_graph_edge(const EdgeCountRow& row) {
  return GraphEdge{row.source_document_id + ":" + row.target_document_id, row.source_document_id,
                   row.target_document_id, row.reference_count};
}

}  // namespace

void write_json(JsonWriter& out, const GraphNode& node) {
  out.begin_object();
  write_member(out, "id", node.id);
  write_member(out, "label", node.label);
  write_member(out, "relativePath", node.relative_path);
  write_member(out, "degree", node.degree);
  write_member(out, "isCenter", node.is_center);
  out.end_object();
}

void write_json(JsonWriter& out, const GraphEdge& edge) {
  out.begin_object();
  write_member(out, "id", edge.id);
  write_member(out, "source", edge.source);
  write_member(out, "target", edge.target);
  write_member(out, "referenceCount", edge.reference_count);
  out.end_object();
}

void write_json(JsonWriter& out, const KnowledgeGraph& graph) {
  out.begin_object();
  write_member(out, "nodes", graph.nodes);
  write_member(out, "edges", graph.edges);
  write_member(out, "truncated", graph.truncated);
  out.end_object();
}

Expected<KnowledgeGraph> make_knowledge_graph(const GraphData& data, const std::optional<std::string>& center,
                                              std::optional<std::uint8_t> depth, std::optional<std::uint64_t> limit) {
  const IdNumbers ids(data);
  std::optional<std::size_t> center_number;
  if (center) {
    center_number = ids.find(*center);
    // An id that appears only as an edge end gets a number at or past the document count, so it is
    // rejected just like an unknown id.
    if (!center_number || *center_number >= data.documents.size()) return fail(std::string(kCenterDocumentNotActive));
  }
  const Selection selection =
      center_number ? select_centered(ids, *center_number, depth, limit) : select_global(data, ids, limit);

  KnowledgeGraph graph;
  graph.truncated = selection.truncated;
  std::vector<std::uint64_t> degrees(ids.size(), 0);
  for (std::size_t i = 0; i < data.edges.size(); ++i) {
    const auto& ends = ids.edges()[i];
    if (!edge_within_nodes(selection.kept, ends)) continue;
    // For an edge with reference_count 3 between kept A and B, 3 is added to each; a self-loop
    // adds its count twice to the same node.
    degrees[ends.first] += data.edges[i].reference_count;
    degrees[ends.second] += data.edges[i].reference_count;
    graph.edges.push_back(make_graph_edge(data.edges[i]));
  }
  for (std::size_t i = 0; i < data.documents.size(); ++i) {
    if (!selection.kept[i]) continue;
    // In global mode center_number is empty, so it never compares equal and no node is marked as
    // the centre.
    graph.nodes.push_back(make_graph_node(data.documents[i], degrees[i], center_number == i));
  }
  return graph;
}

Expected<KnowledgeGraph> build_knowledge_graph(persistence::Database& database, std::string_view workspace_id,
                                               const std::optional<std::string>& center,
                                               std::optional<std::uint8_t> depth, std::optional<std::uint64_t> limit) {
  auto data = persistence::load_graph_data(database, workspace_id);
  if (!data) return fail(std::move(data).error());
  return make_knowledge_graph(*data, center, depth, limit);
}

CommandResult<KnowledgeGraph> get_knowledge_graph(const std::optional<std::string>& center_document_id,
                                                  std::optional<std::uint8_t> depth, std::optional<std::uint64_t> limit,
                                                  WorkspaceState& workspace, persistence::Database& persistence) {
  auto workspace_id = current_workspace_id(workspace);
  if (!workspace_id) return fail(std::move(workspace_id).error());
  auto graph = build_knowledge_graph(persistence, *workspace_id, center_document_id, depth, limit);
  // Only failures of the graph build become graph errors; a workspace that is not open passes its
  // own error through.
  if (!graph) return fail(make_app_error(error_code::kGraphError, std::move(graph).error()));
  return std::move(*graph);
}

}  // namespace orvane
