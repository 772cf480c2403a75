/*
 * Tests wiki-link resolution, both through the "resolve_wiki_link" command and through a direct
 * call to resolve_wiki_link. SetUp writes four empty Markdown files, opens the workspace, and
 * records each relative path's document id in id_. The ref() helper builds the JSON reference that
 * answers are expected to hold. Every answer carries a status ("resolved", "ambiguous" or
 * "unresolved"), a target and a candidate list. Error cases come back as app errors with their
 * codes.
 */
#include "knowledge/wiki_link_resolution.h"

#include <algorithm>

#include "core/json_writer.h"
#include "knowledge_fixture.h"

namespace orvane {
namespace {

using nlohmann::json;

class WikiLinkResolutionTest : public testing::KnowledgeFixture {
 protected:
  // Two files share the name b.md in different folders, which sets up the ambiguous case.
  // notes/Plan.md with a capital letter is the target for a lowercase "plan" lookup.
  void SetUp() override {
    KnowledgeFixture::SetUp();
    write("notes/a.md", "");
    write("notes/b.md", "");
    write("b.md", "");
    write("notes/Plan.md", "");
    open();
    // id_ is filled only here, so it keeps the ids of this first opening even after a test calls
    // open() again.
    id_ = ids();
  }

  json ref(const std::string& path) {
    // The name is everything after the last '/'. For example, "notes/Plan.md" has its last '/' at
    // 5, which gives "Plan.md". A path with no '/' such as "b.md" is kept whole.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    return json{{"documentId", id_.at(path)}, {"relativePath", path}, {"name", name}};
  }

  testing::CapturedAnswer resolve(const std::string& source_path_or_id, const std::string& raw_target) {
    // Known paths are mapped to their ids, and anything else is passed through as a raw id, so
    // "no-such-id" or a saved old id reaches the command unchanged.
    const auto found = id_.find(source_path_or_id);
    const std::string source = found == id_.end() ? source_path_or_id : found->second;
    return call("resolve_wiki_link", {{"sourceDocumentId", source}, {"rawTarget", raw_target}});
  }

  std::map<std::string, std::string> id_;
};

TEST_F(WikiLinkResolutionTest, EmptyOrBlankTargetIsTheSourceItself) {
  // Both the empty and the whitespace-only target point back at the source, which is then the
  // target and the only candidate.
  for (const std::string target : {"", "  \t"}) {
    const auto answer = resolve("notes/a.md", target);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, (json{{"status", "resolved"}, {"target", ref("notes/a.md")}, {"candidates", {ref("notes/a.md")}}}));
  }
}

TEST_F(WikiLinkResolutionTest, AmbiguousTargetListsCandidatesByDocumentId) {
  const auto answer = resolve("notes/a.md", "./b.md");
  ASSERT_TRUE(answer.ok);
  std::vector<json> candidates = {ref("b.md"), ref("notes/b.md")};
  // Ids are not known ahead, so the expected candidates are put in documentId order to match the
  // answer.
  std::sort(candidates.begin(), candidates.end(),
            [](const json& x, const json& y) { return x["documentId"] < y["documentId"]; });
  EXPECT_EQ(answer.value, (json{{"status", "ambiguous"}, {"target", nullptr}, {"candidates", candidates}}));
}

TEST_F(WikiLinkResolutionTest, UnresolvedTargetsHaveNoCandidates) {
  // "Plan#Goals" and "Plan|x" come back unresolved from b.md, even though notes/Plan.md exists.
  for (const std::string target : {"missing", "Plan#Goals", "Plan|x"}) {
    const auto answer = resolve("b.md", target);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, (json{{"status", "unresolved"}, {"target", nullptr}, {"candidates", json::array()}}))
        << target;
  }
}

TEST_F(WikiLinkResolutionTest, ResolvedAnswerIsWrittenWithKeysInOrder) {
  // This call bypasses the command layer. The lowercase "plan", asked from the root file b.md,
  // still reaches notes/Plan.md.
  auto result = resolve_wiki_link(id_.at("b.md"), "plan", state(), database());
  ASSERT_TRUE(result) << result.error().message;
  const std::string plan = id_.at("notes/Plan.md");
  const std::string ref_text =
      R"({"documentId":")" + plan + R"(","relativePath":"notes/Plan.md","name":"Plan.md"})";
  // Comparing the exact text pins the key order: status, target, candidates, and documentId,
  // relativePath, name inside each reference.
  EXPECT_EQ(to_json_text(*result), R"({"status":"resolved","target":)" + ref_text + R"(,"candidates":[)" + ref_text + "]}");
}

TEST_F(WikiLinkResolutionTest, SourceMustBeAnActiveDocumentOfTheOpenWorkspace) {
  const json not_active = app_error("LINK_RESOLUTION_ERROR", "source document is not active");
  EXPECT_EQ(resolve("no-such-id", "b").value, not_active);

  const std::string removed = id_.at("notes/a.md");
  // The file is deleted and the workspace reopened, so the saved id no longer names an active
  // document.
  std::filesystem::remove(folder_.path() / "notes/a.md");
  open();
  EXPECT_EQ(resolve(removed, "b").value, not_active);

  const std::string earlier = id_.at("b.md");
  testing::TempDir other;
  other.write("b.md", "");
  // After another folder is opened, an id from the earlier workspace is refused the same way.
  open(&other);
  EXPECT_EQ(resolve(earlier, "b").value, not_active);
}

TEST_F(WikiLinkResolutionTest, FailuresCarryTheirCodes) {
  // A poisoned lock surfaces under the LINK_RESOLUTION_ERROR code with the lock's own message.
  poison_database();
  EXPECT_EQ(resolve("b.md", "x").value, app_error("LINK_RESOLUTION_ERROR", "database mutex poisoned"));
  // Without rawTarget the call fails and its value is a plain string rather than an app error
  // object.
  const auto missing_argument = call("resolve_wiki_link", {{"sourceDocumentId", "x"}});
  EXPECT_FALSE(missing_argument.ok);
  EXPECT_TRUE(missing_argument.value.is_string());
}

TEST(WikiLinkResolutionWithoutWorkspace, AnswersWorkspaceNotOpen) {
  // A fresh WorkspaceState has no workspace open. The database is opened directly so that only the
  // workspace check can fail.
  WorkspaceState state;
  testing::TempDir data;
  auto database = persistence::open_database(data.path());
  ASSERT_TRUE(database);
  auto result = resolve_wiki_link("x", "y", state, **database);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), make_app_error(error_code::kWorkspaceNotOpen, "尚未打开工作区"));
}

}  // namespace
}  // namespace orvane
