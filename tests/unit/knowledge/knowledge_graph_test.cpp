/*
 * Checks how make_knowledge_graph turns active documents and counted edge rows into nodes, edges
 * and a truncation flag, and how the get_knowledge_graph command serves that graph. Parameterised
 * cases pin how depth and limit are clamped, both with no center and with a center. Direct tests
 * pin center validation, degree sums, what truncation drops, node order and JSON key order. The
 * command test writes notes, opens the fixture's folder, reads ids back through ids() and calls
 * the command through the real dispatcher.
 */
#include "knowledge/knowledge_graph.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json_writer.h"
#include "knowledge_fixture.h"

namespace orvane {
namespace {

using nlohmann::json;

// Documents named by id; the path is "<id>.md" unless given.
GraphData graph_data(std::vector<DocumentRow> documents, std::vector<EdgeCountRow> edges) {
  return GraphData{std::move(documents), std::move(edges)};
}

// Ids are "d" plus the index zero-padded to five digits, so i = 7 gives "d00007" with path
// "d00007.md". The padding makes id order follow numeric order, and std::min stops the pad count
// from wrapping for longer numbers.
std::vector<DocumentRow> numbered_documents(std::size_t count) {
  std::vector<DocumentRow> documents;
  for (std::size_t i = 0; i < count; ++i) {
    std::string id = std::to_string(i);
    id = "d" + std::string(5 - std::min<std::size_t>(5, id.size()), '0') + id;
    documents.push_back({id, id + ".md"});
  }
  return documents;
}

// A star: document 0 linked to every other one.
GraphData star(std::size_t leaves) {
  GraphData data{numbered_documents(leaves + 1), {}};
  for (std::size_t i = 1; i <= leaves; ++i) data.edges.push_back({data.documents[0].id, data.documents[i].id, 1});
  return data;
}

// A chain 0 → 1 → 2 → …
GraphData chain(std::size_t length) {
  // Writing the bound as i + 1 < length keeps chain(0) from wrapping; chain(n) has n - 1 edges,
  // each from one document to the next.
  GraphData data{numbered_documents(length), {}};
  for (std::size_t i = 0; i + 1 < length; ++i) data.edges.push_back({data.documents[i].id, data.documents[i + 1].id, 1});
  return data;
}

struct GraphCase {
  const char* name;
  GraphData data;
  std::optional<std::string> center;
  std::optional<std::uint8_t> depth;
  std::optional<std::uint64_t> limit;
  std::size_t nodes;
  std::size_t edges;
  bool truncated;
};

class GraphLimitTest : public ::testing::TestWithParam<GraphCase> {};

TEST_P(GraphLimitTest, ClampsDepthAndLimit) {
  const GraphCase& c = GetParam();
  auto graph = make_knowledge_graph(c.data, c.center, c.depth, c.limit);
  ASSERT_TRUE(graph) << graph.error();
  EXPECT_EQ(graph->nodes.size(), c.nodes);
  EXPECT_EQ(graph->edges.size(), c.edges);
  EXPECT_EQ(graph->truncated, c.truncated);
}

constexpr std::uint64_t kHugeLimit = UINT64_MAX;

// Without a center, no limit keeps 1000 of chain(1001)'s documents and the 999 edges among them; a
// limit of 5000 is cut to 2000, and depth 9 changes nothing. Limit 0 still keeps one node, and
// truncated is set only when documents were left out. With a center, depth defaults to 1, 0
// becomes 1 and 200 becomes 3, so chain(6) keeps d00000 to d00003. Edges are also walked
// backwards, so d00005 at depth 2 reaches d00004 and d00003. The centred limit defaults to 150 and
// is capped at 500.
INSTANTIATE_TEST_SUITE_P(
    Modes, GraphLimitTest,
    ::testing::Values(GraphCase{"GlobalEmpty", {}, std::nullopt, std::nullopt, std::nullopt, 0, 0, false},
                      GraphCase{"GlobalLimitZeroKeepsOne", chain(3), std::nullopt, std::nullopt, 0, 1, 0, true},
                      GraphCase{"GlobalLimitZeroSingleDocument", chain(1), std::nullopt, std::nullopt, 0, 1, 0, false},
                      GraphCase{"GlobalDefaultLimit", chain(1001), std::nullopt, std::nullopt, std::nullopt, 1000, 999, true},
                      GraphCase{"GlobalLimitCapped", chain(2001), std::nullopt, 9, 5000, 2000, 1999, true},
                      GraphCase{"GlobalLargestLimit", chain(3), std::nullopt, std::nullopt, kHugeLimit, 3, 2, false},
                      GraphCase{"CenteredDefaultDepthIsOne", chain(4), "d00000", std::nullopt, std::nullopt, 2, 1, false},
                      GraphCase{"CenteredDepthZeroIsOne", chain(4), "d00000", 0, std::nullopt, 2, 1, false},
                      GraphCase{"CenteredDepthCappedAtThree", chain(6), "d00000", 200, std::nullopt, 4, 3, false},
                      GraphCase{"CenteredWalksAgainstDirection", chain(6), "d00005", 2, std::nullopt, 3, 2, false},
                      GraphCase{"CenteredDefaultLimit", star(200), "d00000", std::nullopt, std::nullopt, 150, 149, true},
                      GraphCase{"CenteredLimitZeroKeepsCenter", star(2), "d00000", 1, 0, 1, 0, true},
                      GraphCase{"CenteredLimitCapped", star(600), "d00000", 1, 10000, 500, 499, true},
                      GraphCase{"CenteredLargestLimit", star(3), "d00000", 1, kHugeLimit, 4, 3, false},
                      GraphCase{"CenteredSelfLoopAloneIsNotTruncated",
                                graph_data({{"x", "x.md"}}, {{"x", "x", 3}}), "x", 1, 0, 1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown id, the empty string and an id seen only as an edge target are all refused with one
// message, as is any center when there are no documents.
TEST(KnowledgeGraphTest, CenterMustBeAnActiveDocument) {
  const GraphData data = graph_data({{"a", "a.md"}}, {{"a", "elsewhere", 1}});
  for (const std::string center : {"missing", "", "elsewhere"}) {
    auto graph = make_knowledge_graph(data, center, std::nullopt, std::nullopt);
    ASSERT_FALSE(graph) << center;
    EXPECT_EQ(graph.error(), "center document is not active");
  }
  auto empty = make_knowledge_graph(GraphData{}, std::string("a"), std::nullopt, std::nullopt);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "center document is not active");
}

TEST(KnowledgeGraphTest, LonelyCenterIsOneNode) {
  const GraphData data = graph_data({{"a", "a.md"}, {"b", "b.md"}, {"c", "c.md"}}, {{"b", "c", 1}});
  auto graph = make_knowledge_graph(data, std::string("a"), std::nullopt, std::nullopt);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes, (std::vector<GraphNode>{{"a", "a", "a.md", 0, true}}));
  EXPECT_TRUE(graph->edges.empty());
  EXPECT_FALSE(graph->truncated);
}

// Degree sums the reference counts of returned edges at each end: A gets 2 from A→B plus 1 from
// B→A, and the self-loop X→X adds its 3 at both ends for 6. Labels are the path's file stem, and
// edge ids are "source:target".
TEST(KnowledgeGraphTest, DegreesSumReturnedEdgesAndSelfLoopsCountTwice) {
  const GraphData data =
      graph_data({{"A", "notes/Plan.md"}, {"B", "B.md"}, {"X", "x.md"}}, {{"A", "B", 2}, {"B", "A", 1}, {"X", "X", 3}});
  auto graph = make_knowledge_graph(data, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes, (std::vector<GraphNode>{{"A", "Plan", "notes/Plan.md", 3, false},
                                                  {"B", "B", "B.md", 3, false},
                                                  {"X", "x", "x.md", 6, false}}));
  EXPECT_EQ(graph->edges, (std::vector<GraphEdge>{{"A:B", "A", "B", 2}, {"B:A", "B", "A", 1}, {"X:X", "X", "X", 3}}));
}

// Limit 2 keeps the first two documents, a and b; the a→c edge of count 5 leaves with c, so a's
// degree is 1 rather than 6.
TEST(KnowledgeGraphTest, TruncationDropsEdgesAndTheirDegree) {
  const GraphData data = graph_data({{"a", "a.md"}, {"b", "b.md"}, {"c", "c.md"}}, {{"a", "b", 1}, {"a", "c", 5}});
  auto graph = make_knowledge_graph(data, std::nullopt, std::nullopt, 2);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes, (std::vector<GraphNode>{{"a", "a", "a.md", 1, false}, {"b", "b", "b.md", 1, false}}));
  EXPECT_EQ(graph->edges, (std::vector<GraphEdge>{{"a:b", "a", "b", 1}}));
  EXPECT_TRUE(graph->truncated);
}

TEST(KnowledgeGraphTest, WalkFollowsEdgeRowsWhileNodesFollowDocumentOrder) {
  // C links to P and Q, P links to R; documents sort Q, R, C, P.
  const GraphData data = graph_data({{"id-q", "a-Q.md"}, {"id-r", "b-R.md"}, {"id-c", "c-C.md"}, {"id-p", "d-P.md"}},
                                    {{"id-c", "id-p", 1}, {"id-c", "id-q", 1}, {"id-p", "id-r", 1}});
  // From id-c with limit 3, the walk takes id-c and then id-p and id-q in edge-row order, so id-r
  // at depth 2 is left out and truncated is set. The kept nodes are then listed in document order,
  // which puts id-q first.
  auto graph = make_knowledge_graph(data, std::string("id-c"), 2, 3);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes, (std::vector<GraphNode>{{"id-q", "a-Q", "a-Q.md", 1, false},
                                                  {"id-c", "c-C", "c-C.md", 2, true},
                                                  {"id-p", "d-P", "d-P.md", 1, false}}));
  EXPECT_EQ(graph->edges, (std::vector<GraphEdge>{{"id-c:id-p", "id-c", "id-p", 1}, {"id-c:id-q", "id-c", "id-q", 1}}));
  EXPECT_TRUE(graph->truncated);

  // With the edge rows the other way round, the walk meets R before Q.
  const GraphData swapped = graph_data(data.documents, {{"id-c", "id-p", 1}, {"id-p", "id-r", 1}, {"id-c", "id-q", 1}});
  // From id-p, the rows give id-c (walking c→p backwards) and id-r at depth 1, and these fill the
  // limit before id-q at depth 2. The kept nodes are still listed in document order.
  auto other = make_knowledge_graph(swapped, std::string("id-p"), 2, 3);
  ASSERT_TRUE(other);
  std::vector<std::string> kept;
  for (const GraphNode& node : other->nodes) kept.push_back(node.id);
  EXPECT_EQ(kept, (std::vector<std::string>{"id-r", "id-c", "id-p"}));
}

// The comparison is on text, so key order counts: id, label, relativePath, degree, isCenter for
// nodes; id, source, target, referenceCount for edges; then nodes, edges, truncated.
TEST(KnowledgeGraphTest, WritesKeysInOrder) {
  KnowledgeGraph graph{{{"a", "a", "a.md", 2, true}}, {{"a:a", "a", "a", 1}}, false};
  EXPECT_EQ(to_json_text(graph),
            R"({"nodes":[{"id":"a","label":"a","relativePath":"a.md","degree":2,"isCenter":true}],)"
            R"("edges":[{"id":"a:a","source":"a","target":"a","referenceCount":1}],"truncated":false})");
}

class KnowledgeGraphCommandTest : public testing::KnowledgeFixture {};

TEST_F(KnowledgeGraphCommandTest, AnswersFromTheStoredIndex) {
  // Arguments arrive as parsed JSON text, where non-negative integers are unsigned.
  EXPECT_EQ(call("get_knowledge_graph", {{"centerDocumentId", nullptr}}).value,
            app_error("WORKSPACE_NOT_OPEN", "尚未打开工作区"));
  // Plan.md links to b twice, to itself once and to a missing name. So b gets degree 2 from the
  // Plan→b edge of count 2, and Plan gets 2 plus its self-loop counted at both ends, 4. The
  // unresolved link adds no node or edge.
  write("notes/Plan.md", "[[b]] [[b]] [[Plan]] [[missing]]");
  write("b.md", "");
  open();
  const auto id = ids();
  const std::string plan = id.at("notes/Plan.md");
  const std::string b = id.at("b.md");
  const auto answer = call("get_knowledge_graph", {{"centerDocumentId", plan}, {"depth", 1u}, {"limit", 10u}});
  ASSERT_TRUE(answer.ok) << answer.envelope;
  EXPECT_EQ(answer.value["nodes"],
            (json{{{"id", b}, {"label", "b"}, {"relativePath", "b.md"}, {"degree", 2}, {"isCenter", false}},
                  {{"id", plan}, {"label", "Plan"}, {"relativePath", "notes/Plan.md"}, {"degree", 4}, {"isCenter", true}}}));
  EXPECT_EQ(answer.value["edges"].size(), 2u);
  EXPECT_EQ(answer.value["truncated"], false);

  EXPECT_EQ(call("get_knowledge_graph", {{"centerDocumentId", "nope"}}).value,
            app_error("GRAPH_ERROR", "center document is not active"));
  // 256 does not fit the uint8 depth, so the call fails with a plain string value rather than a
  // code and message object.
  const auto too_deep = call("get_knowledge_graph", {{"depth", 256u}});
  EXPECT_FALSE(too_deep.ok);
  EXPECT_TRUE(too_deep.value.is_string());
  EXPECT_TRUE(call("get_knowledge_graph", {{"limit", kHugeLimit}}).ok);
  // After the fixture abandons a held database lock by throwing, later calls answer with
  // GRAPH_ERROR.
  poison_database();
  EXPECT_EQ(call("get_knowledge_graph").value, app_error("GRAPH_ERROR", "database mutex poisoned"));
}

}  // namespace
}  // namespace orvane
