#include "workspace/workspace_state.h"

#include <gtest/gtest.h>

namespace orvane {

// Reaches the writer guard to leave it by an exception, the one way the
// state becomes poisoned.
struct WorkspaceStateTestPeer {
  static void abandon_write(WorkspaceState& state) {
    try {
      WorkspaceState::Writer writer(state);
      throw 1;
    } catch (int) {
    }
  }
};

namespace {

const AppError kNotOpen{error_code::kWorkspaceNotOpen, "尚未打开工作区"};
const AppError kUnavailable{error_code::kInternalError, "工作区状态不可用"};

TEST(WorkspaceState, EmptyUntilSetThenReadersGetCopies) {
  WorkspaceState state;
  EXPECT_EQ(current_workspace_id(state).error(), kNotOpen);
  EXPECT_EQ(current_workspace_root(state).error(), kNotOpen);

  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes"));
  EXPECT_EQ(*current_workspace_id(state), "id-1");
  EXPECT_EQ(*current_workspace_root(state), std::filesystem::path("/notes"));

  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes"));  // the same again
  ASSERT_TRUE(set_current_workspace(state, "id-2", "/other"));
  EXPECT_EQ(*current_workspace_id(state), "id-2");
  EXPECT_EQ(*current_workspace_root(state), std::filesystem::path("/other"));
}

TEST(WorkspaceState, PoisonedBeforeEmptyAndRefusesReplacement) {
  WorkspaceState state;
  WorkspaceStateTestPeer::abandon_write(state);
  EXPECT_EQ(current_workspace_id(state).error(), kUnavailable);
  EXPECT_EQ(current_workspace_root(state).error(), kUnavailable);
  EXPECT_EQ(set_current_workspace(state, "id", "/notes").error(), kUnavailable);
  EXPECT_EQ(current_workspace_id(state).error(), kUnavailable);
}

TEST(WorkspaceState, PoisonedKeepsOldContentUnreadable) {
  WorkspaceState state;
  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes"));
  WorkspaceStateTestPeer::abandon_write(state);
  EXPECT_EQ(current_workspace_root(state).error(), kUnavailable);
}

}  // namespace
}  // namespace orvane
