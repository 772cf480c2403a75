#pragma once
// A workspace folder, a fresh database and the managed states, for tests of
// the knowledge commands through the real dispatcher.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "persistence/database.h"
#include "persistence/database_setup.h"
#include "persistence/knowledge_queries.h"
#include "test_support.h"
#include "workspace/workspace_commands.h"
#include "workspace/workspace_state.h"

namespace orvane::testing {

class KnowledgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = persistence::open_database(data_.path());
    ASSERT_TRUE(opened) << opened.error();
    states_.manage(std::move(*opened));
    states_.manage(std::make_unique<WorkspaceState>());
  }

  persistence::Database& database() { return *states_.try_get<persistence::Database>(); }
  WorkspaceState& state() { return *states_.try_get<WorkspaceState>(); }

  void write(const std::string& relative, const std::string& content) { folder_.write(relative, content); }

  // Opens `folder` (the fixture's own by default) as the workspace.
  WorkspaceInfo open(const TempDir* folder = nullptr) {
    auto info = open_workspace((folder ? folder : &folder_)->path().string(), state(), database());
    EXPECT_TRUE(info) << info.error().message;
    return info ? std::move(*info) : WorkspaceInfo{};
  }

  // Relative path → id of the open workspace's active documents.
  std::map<std::string, std::string> ids() {
    std::map<std::string, std::string> found;
    auto workspace_id = current_workspace_id(state());
    if (!workspace_id) return found;
    auto rows = persistence::list_active_documents(database(), *workspace_id);
    EXPECT_TRUE(rows) << rows.error();
    if (rows) {
      for (const DocumentRow& row : *rows) found[row.relative_path] = row.id;
    }
    return found;
  }

  // Calls `command` through the dispatcher and returns its answer.
  CapturedAnswer call(const std::string& command, nlohmann::json arguments = nlohmann::json::object()) {
    std::optional<CapturedAnswer> answer;
    auto invoke = make_call(command, std::move(arguments), answer);
    EXPECT_TRUE(dispatch_command(invoke, states_)) << command;
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(CapturedAnswer{});
  }

  static nlohmann::json app_error(std::string_view code, std::string_view message) {
    return nlohmann::json{{"code", code}, {"message", message}};
  }

  void poison_database() {
    try {
      auto lock = persistence::lock_database(database());
      throw std::runtime_error("abandoned");
    } catch (const std::runtime_error&) {
    }
  }

  TempDir data_;
  TempDir folder_;
  StateRegistry states_;
};

}  // namespace orvane::testing
