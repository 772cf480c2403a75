/*
 * Tests get_document_backlinks, both as the dispatcher command and called directly. The fixture
 * writes a small workspace and opens it once so the index is built. It then keeps each file's
 * document id by relative path for the tests to look up. The tests check the order and fields of
 * each backlink and the escaping of a NUL held in a context. They also cover ambiguous and unknown
 * targets, sources removed from disk, a fresh connection with no workspace open, and a poisoned
 * database.
 */
#include "knowledge/backlinks.h"

#include "core/json_writer.h"
#include "knowledge_fixture.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using nlohmann::json;

class BacklinksTest : public testing::KnowledgeFixture {
 protected:
  void SetUp() override {
    KnowledgeFixture::SetUp();
    write("Plan.md", "# Setup\n[[#Setup]]\n");
    write("b.md", "[[Plan]]\n\n[[Plan#Goals|the plan]] [[missing]]\n");
    write("C.md", "[[Plan]]\n");
    write("notes/x.md", "[x](../Plan.md)\n");
    // The s suffix keeps the NUL and what follows; a plain literal would stop at the NUL.
    write("nul.md", "a\0 [[Plan]]\n"s);
    write("dup/Other.md", "");
    write("dip/Other.md", "[[Other]]");
    open();
    // The ids are read only after open(), so each one is the id the index gave that path.
    id_ = ids();
  }

  // Reduces each backlink to its source path and line, the two keys the expected order is checked
  // by.
  std::vector<std::pair<std::string, std::uint64_t>> sources_of(const json& backlinks) {
    std::vector<std::pair<std::string, std::uint64_t>> sources;
    for (const json& b : backlinks) sources.emplace_back(b["sourceRelativePath"], b["line"]);
    return sources;
  }

  std::map<std::string, std::string> id_;
};

TEST_F(BacklinksTest, ListsEveryResolvedReferenceByNocasePathThenLine) {
  const auto answer = call("get_document_backlinks", {{"documentId", id_.at("Plan.md")}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(sources_of(answer.value),
            (std::vector<std::pair<std::string, std::uint64_t>>{
                {"b.md", 1}, {"b.md", 3}, {"C.md", 1}, {"notes/x.md", 1}, {"nul.md", 1}, {"Plan.md", 2}}));
  EXPECT_EQ(answer.value[1], (json{{"sourceDocumentId", id_.at("b.md")},
                                   {"sourceRelativePath", "b.md"},
                                   {"sourceName", "b.md"},
                                   {"rawTarget", "Plan"},
                                   {"heading", "Goals"},
                                   {"displayText", "the plan"},
                                   {"line", 3},
                                   {"context", "[[Plan#Goals|the plan]] [[missing]]"}}));
  // sourceName is the file name without its folder. rawTarget keeps the link text as written,
  // relative part and extension included.
  EXPECT_EQ(answer.value[3]["sourceName"], "x.md");
  EXPECT_EQ(answer.value[3]["rawTarget"], "../Plan.md");
  EXPECT_EQ(answer.value[4]["context"], "a\0 [[Plan]]"s);
  // Plan.md's own [[#Setup]] link has an empty raw target and only a heading.
  EXPECT_EQ(answer.value[5]["rawTarget"], "");
  EXPECT_EQ(answer.value[5]["heading"], "Setup");
  EXPECT_EQ(answer.value[5]["displayText"], nullptr);
}

TEST_F(BacklinksTest, WritesTheNulCharacterEscapedAndKeysInOrder) {
  // Calls the function directly so that its record's own JSON text is checked, not the json value
  // the dispatcher parses.
  auto result = get_document_backlinks(id_.at("Plan.md"), database());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(to_json_text((*result)[4]), R"({"sourceDocumentId":")" + id_.at("nul.md") +
                                            R"(","sourceRelativePath":"nul.md","sourceName":"nul.md",)"
                                            R"("rawTarget":"Plan","heading":null,"displayText":null,"line":1,)"
                                            R"("context":"a\u0000 [[Plan]]"})");
}

TEST_F(BacklinksTest, AmbiguousAndUnknownTargetsHaveNone) {
  // [[Other]] matches two notes, so dup/Other.md is never a resolved target and gets an empty
  // list. An id the index does not know also gets an empty array, not an error.
  EXPECT_EQ(call("get_document_backlinks", {{"documentId", id_.at("dup/Other.md")}}).value, json::array());
  EXPECT_EQ(call("get_document_backlinks", {{"documentId", "no-such-id"}}).value, json::array());
}

TEST_F(BacklinksTest, SoftDeletedSourcesDropOut) {
  std::filesystem::remove(folder_.path() / "C.md");
  // Opening again after C.md is removed drops its reference, leaving five of the six.
  open();
  const auto answer = call("get_document_backlinks", {{"documentId", id_.at("Plan.md")}});
  for (const json& b : answer.value) EXPECT_NE(b["sourceRelativePath"], "C.md");
  EXPECT_EQ(answer.value.size(), 5u);
}

TEST_F(BacklinksTest, NeedsNoWorkspaceState) {
  // Another run of the program: a fresh connection, and no workspace opened.
  StateRegistry fresh;
  auto database = persistence::open_database(data_.path());
  ASSERT_TRUE(database);
  fresh.manage(std::move(*database));
  std::optional<testing::CapturedAnswer> answer;
  auto invoke = testing::make_call("get_document_backlinks", json{{"documentId", id_.at("Plan.md")}}, answer);
  ASSERT_TRUE(dispatch_command(invoke, fresh));
  ASSERT_TRUE(answer && answer->ok);
  // All six rows are found from a new connection to the same data folder, so they were stored by
  // the first open and not held in memory.
  EXPECT_EQ(answer->value.size(), 6u);
}

TEST_F(BacklinksTest, PoisonedDatabaseIsABacklinksError) {
  // The poisoned lock comes back as BACKLINKS_ERROR carrying the mutex message.
  poison_database();
  EXPECT_EQ(call("get_document_backlinks", {{"documentId", "x"}}).value,
            app_error("BACKLINKS_ERROR", "database mutex poisoned"));
}

}  // namespace
}  // namespace orvane
