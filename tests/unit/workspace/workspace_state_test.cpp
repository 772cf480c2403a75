/*
 * Unit tests for WorkspaceState and its free functions. The readers report the not-open error
 * until set_current_workspace stores an id, a root and an identity, and after that they return
 * those values. Setting the same or a different workspace succeeds, and clearing returns the state
 * to not-open while still allowing a reopen. A test peer leaves a Writer by an exception to poison
 * the state, and from then on the readers, set and clear all report the unavailable error,
 * whatever the state held before.
 */
#include "workspace/workspace_state.h"

#include <gtest/gtest.h>

namespace orvane {

// Reaches the writer guard to leave it by an exception, the one way the
// state becomes poisoned.
struct WorkspaceStateTestPeer {
  static void abandon_write(WorkspaceState& state) {
    try {
      // The guard is destroyed during unwinding from the throw below, and that exceptional exit is
      // what marks the state poisoned; the thrown value itself is irrelevant.
      WorkspaceState::Writer writer(state);
      throw 1;
    } catch (int) {
    }
  }
};

namespace {

// Errors are compared by equality, so both the code and the message must match what WorkspaceState
// returns.
const AppError kNotOpen{error_code::kWorkspaceNotOpen, "尚未打开工作区"};
const AppError kUnavailable{error_code::kInternalError, "工作区状态不可用"};

// The two identities differ only in their second value, so the identity checks distinguish them by
// that value alone.
const FolderIdentity kNotes{1, 100};
const FolderIdentity kOther{1, 200};

TEST(WorkspaceState, EmptyUntilSetThenReadersGetCopies) {
  WorkspaceState state;
  EXPECT_EQ(current_workspace_id(state).error(), kNotOpen);
  EXPECT_EQ(current_workspace_root(state).error(), kNotOpen);
  EXPECT_EQ(current_workspace_root_identity(state).error(), kNotOpen);

  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes", kNotes));
  EXPECT_EQ(*current_workspace_id(state), "id-1");
  EXPECT_EQ(*current_workspace_root(state), std::filesystem::path("/notes"));
  EXPECT_EQ(*current_workspace_root_identity(state), kNotes);

  // Re-setting identical values must succeed, not be rejected as a duplicate.
  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes", kNotes));  // the same again
  ASSERT_TRUE(set_current_workspace(state, "id-2", "/other", kOther));
  EXPECT_EQ(*current_workspace_id(state), "id-2");
  EXPECT_EQ(*current_workspace_root(state), std::filesystem::path("/other"));
  EXPECT_EQ(*current_workspace_root_identity(state), kOther);
}

TEST(WorkspaceState, ClearedLikeNewAndOpenAgain) {
  WorkspaceState state;
  // Clearing a state that was never set is a successful no-op.
  ASSERT_TRUE(clear_current_workspace(state));  // empty already
  EXPECT_EQ(current_workspace_id(state).error(), kNotOpen);

  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes", kNotes));
  ASSERT_TRUE(clear_current_workspace(state));
  EXPECT_EQ(current_workspace_id(state).error(), kNotOpen);
  EXPECT_EQ(current_workspace_root(state).error(), kNotOpen);
  EXPECT_EQ(current_workspace_root_identity(state).error(), kNotOpen);

  ASSERT_TRUE(set_current_workspace(state, "id-2", "/other", kOther));
  EXPECT_EQ(*current_workspace_id(state), "id-2");
  EXPECT_EQ(*current_workspace_root(state), std::filesystem::path("/other"));
  EXPECT_EQ(*current_workspace_root_identity(state), kOther);
}

TEST(WorkspaceState, PoisonedBeforeEmptyAndRefusesReplacement) {
  WorkspaceState state;
  WorkspaceStateTestPeer::abandon_write(state);
  EXPECT_EQ(current_workspace_id(state).error(), kUnavailable);
  EXPECT_EQ(current_workspace_root(state).error(), kUnavailable);
  EXPECT_EQ(current_workspace_root_identity(state).error(), kUnavailable);
  EXPECT_EQ(set_current_workspace(state, "id", "/notes", kNotes).error(), kUnavailable);
  EXPECT_EQ(clear_current_workspace(state).error(), kUnavailable);
  // The rejected set left the state poisoned and installed nothing.
  EXPECT_EQ(current_workspace_id(state).error(), kUnavailable);
}

TEST(WorkspaceState, PoisonedKeepsOldContentUnreadable) {
  WorkspaceState state;
  ASSERT_TRUE(set_current_workspace(state, "id-1", "/notes", kNotes));
  WorkspaceStateTestPeer::abandon_write(state);
  EXPECT_EQ(current_workspace_root(state).error(), kUnavailable);
  // Clearing cannot recover a poisoned state, so the earlier root stays hidden.
  EXPECT_EQ(clear_current_workspace(state).error(), kUnavailable);
  EXPECT_EQ(current_workspace_root(state).error(), kUnavailable);
}

}  // namespace
}  // namespace orvane
