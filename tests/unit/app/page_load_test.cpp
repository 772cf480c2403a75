// What the back end holds after the shell reports that the page was loaded,
// with the calls and the reports in the one order the main thread runs them.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/setup.h"
#include "persistence/database_setup.h"
#include "test_support.h"
#include "workspace/workspace_state.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::CapturedAnswer;
using orvane::testing::make_call;
using orvane::testing::TempDir;

const json kNotOpen = {{"code", "WORKSPACE_NOT_OPEN"}, {"message", "尚未打开工作区"}};

class PageLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    states_.manage(std::make_unique<WorkspaceState>());
    auto database = persistence::open_database(data_.path());
    ASSERT_TRUE(database) << database.error();
    states_.manage(std::move(*database));
    folders_.write("old/a.md", "# A\n\nSee [[b]].\n");
    folders_.write("old/b.md", "# B\n");
    folders_.write("new/c.md", "# C\n");
  }

  CapturedAnswer call(const std::string& command, json arguments = json::object()) {
    std::optional<CapturedAnswer> answer;
    auto invoke = make_call(command, Payload(std::move(arguments)), answer);
    EXPECT_TRUE(dispatch_command(invoke, states_));
    EXPECT_TRUE(answer.has_value()) << command << " answered after it returned";
    return answer.value_or(CapturedAnswer{});
  }
  json open(const std::string& folder) {
    auto answer = call("open_workspace", {{"path", (folders_.path() / folder).native()}});
    EXPECT_TRUE(answer.ok) << answer.envelope;
    return answer.value;
  }
  // The folder the back end holds, told by the note each one has, or "" for none.
  std::string held_folder() {
    for (const auto& [folder, note] : {std::pair{"old", "a.md"}, std::pair{"new", "c.md"}}) {
      if (call("read_markdown", {{"relativePath", note}}).ok) return folder;
    }
    auto graph = call("get_knowledge_graph");
    EXPECT_FALSE(graph.ok) << "a graph with no folder held: " << graph.envelope;
    EXPECT_EQ(graph.value, kNotOpen);
    return "";
  }

  TempDir data_;
  TempDir folders_;
  StateRegistry states_;
};

TEST_F(PageLoad, LetsGoOfTheFolderForEveryCommandThatNeedsOne) {
  const json tree = open("old");
  const std::string a_id = tree["files"][0]["documentId"];
  const std::string b_id = tree["files"][1]["documentId"];
  ASSERT_TRUE(call("get_knowledge_graph").ok);

  on_page_loaded(states_);

  EXPECT_EQ(call("read_markdown", {{"relativePath", "a.md"}}).value, kNotOpen);
  EXPECT_EQ(call("get_knowledge_graph").value, kNotOpen);
  EXPECT_EQ(call("get_knowledge_graph", {{"centerDocumentId", a_id}, {"depth", 1}}).value, kNotOpen);
  EXPECT_EQ(call("resolve_wiki_link", {{"sourceDocumentId", a_id}, {"rawTarget", "b"}}).value, kNotOpen);
  EXPECT_EQ(call("rebuild_knowledge_index").value, kNotOpen);
  // Backlinks never needed an open folder, and the rows stay where they were.
  auto backlinks = call("get_document_backlinks", {{"documentId", b_id}});
  ASSERT_TRUE(backlinks.ok) << backlinks.envelope;
  EXPECT_EQ(backlinks.value.size(), 1u) << backlinks.envelope;

  // The page that came back opens a folder as at launch.
  open("new");
  EXPECT_EQ(held_folder(), "new");
  EXPECT_EQ(call("read_markdown", {{"relativePath", "a.md"}}).value["code"], "FILE_NOT_FOUND");
}

// A call is answered before dispatch returns, and the load is reported
// between two calls, so an open of the page that went, however long it took,
// ends before the report and is let go; one of the new page comes after.
TEST_F(PageLoad, WhatIsHeldFollowsTheOrderOfOpensAndLoads) {
  struct Case {
    const char* name;
    std::vector<std::string> events;  // a folder to open, or "load"
    std::string held;
  };
  const Case cases[] = {
      {"the page's first load", {"load"}, ""},
      {"an open before a load", {"old", "load"}, ""},
      {"an open after a load", {"load", "old"}, "old"},
      {"two loads", {"old", "load", "load"}, ""},
      {"a load between two opens", {"old", "load", "new"}, "new"},
      {"opens of the old page, then a load", {"old", "new", "load"}, ""},
      {"a new open after the old is let go", {"new", "load", "old", "load", "new"}, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_page_loaded(states_);  // each case starts with nothing held
    for (const std::string& event : c.events) {
      if (event == "load") {
        on_page_loaded(states_);
      } else {
        open(event);
      }
    }
    EXPECT_EQ(held_folder(), c.held);
  }
}

TEST(PageLoadWithoutWorkspace, LeavesOtherStatesAlone) {
  StateRegistry states;
  on_page_loaded(states);
  EXPECT_EQ(states.try_get<WorkspaceState>(), nullptr);
}

}  // namespace
}  // namespace orvane
