/*
 * Implements the locked access to the workspace record. Readers go through read, which holds a
 * shared lock and answers INTERNAL_ERROR when poisoned, then WORKSPACE_NOT_OPEN when empty, in
 * that order; otherwise it returns what the copy callback builds. Writers hold a Writer for their
 * whole body, so the exclusive lock lasts until the content is stored, and an exception leaving
 * the body marks the state poisoned.
 */
#include "workspace/workspace_state.h"

namespace orvane {

template <class T, class Copy>
CommandResult<T> WorkspaceState::read(Copy copy) {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  if (poisoned_) return fail(make_app_error(error_code::kInternalError, std::string(kWorkspaceStateUnavailable)));
  if (!current_) return fail(make_app_error(error_code::kWorkspaceNotOpen, std::string(kWorkspaceNotOpenMessage)));
  // The callback runs under the shared lock and returns by value, so no reference into the record
  // outlives the lock.
  return copy(*current_);
}

CommandResult<std::string> current_workspace_id(WorkspaceState& state) {
  return state.read<std::string>([](const CurrentWorkspace& current) { return current.id; });
}

CommandResult<std::filesystem::path> current_workspace_root(WorkspaceState& state) {
  return state.read<std::filesystem::path>([](const CurrentWorkspace& current) { return current.root; });
}

CommandResult<FolderIdentity> current_workspace_root_identity(WorkspaceState& state) {
  return state.read<FolderIdentity>([](const CurrentWorkspace& current) { return current.root_identity; });
}

CommandResult<Done> set_current_workspace(WorkspaceState& state, std::string id, std::filesystem::path root,
                                          FolderIdentity root_identity) {
  WorkspaceState::Writer writer(state);
  // Checked before anything is moved in, so on a poisoned state the new id and root are simply
  // destroyed with the parameters.
  if (state.poisoned_) {
    return fail(make_app_error(error_code::kInternalError, std::string(kWorkspaceStateUnavailable)));
  }
  state.current_ = CurrentWorkspace{std::move(id), std::move(root), root_identity};
  return done;
}

CommandResult<Done> clear_current_workspace(WorkspaceState& state) {
  WorkspaceState::Writer writer(state);
  if (state.poisoned_) {
    return fail(make_app_error(error_code::kInternalError, std::string(kWorkspaceStateUnavailable)));
  }
  state.current_.reset();
  return done;
}

}  // namespace orvane
