#pragma once
// WorkspaceState: the process-wide record of the folder open as the
// workspace, registered empty at start-up. Only `open_workspace` replaces it
// (through `set_current_workspace`). No command empties it: only the wiring
// does, through `clear_current_workspace`, when the window's page starts over
// with no folder open, so that the page and the back end agree.
//
// Readers get copies, never references. The lock is held only inside these
// functions, and no other lock is taken while it is held. If a writer
// is left by an exception while holding the lock, the state is poisoned for
// the rest of the process: every function then answers INTERNAL_ERROR
// "工作区状态不可用", before looking at the content.

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "core/app_error.h"
#include "workspace/safe_open.h"

namespace orvane {

inline constexpr std::string_view kWorkspaceStateUnavailable = "工作区状态不可用";
inline constexpr std::string_view kWorkspaceNotOpenMessage = "尚未打开工作区";

struct CurrentWorkspace {
  std::string id;                // version-4 UUID of the `workspaces` row
  std::filesystem::path root;    // canonical root, as `open_workspace_dir` produced it
  FolderIdentity root_identity;  // the folder found at `root` when it was opened
};

class WorkspaceState {
 public:
  WorkspaceState() = default;
  WorkspaceState(const WorkspaceState&) = delete;
  WorkspaceState& operator=(const WorkspaceState&) = delete;

 private:
  friend CommandResult<std::string> current_workspace_id(WorkspaceState& state);
  friend CommandResult<std::filesystem::path> current_workspace_root(WorkspaceState& state);
  friend CommandResult<FolderIdentity> current_workspace_root_identity(WorkspaceState& state);
  friend CommandResult<Done> set_current_workspace(WorkspaceState& state, std::string id,
                                                   std::filesystem::path root, FolderIdentity root_identity);
  friend CommandResult<Done> clear_current_workspace(WorkspaceState& state);
  friend struct WorkspaceStateTestPeer;

  // The exclusive lock; marks the state poisoned when destroyed by unwinding.
  class Writer {
   public:
    explicit Writer(WorkspaceState& state)
        : state_(state), lock_(state.mutex_), exceptions_on_entry_(std::uncaught_exceptions()) {}
    ~Writer() {
      if (std::uncaught_exceptions() > exceptions_on_entry_) state_.poisoned_ = true;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

   private:
    WorkspaceState& state_;
    std::unique_lock<std::shared_mutex> lock_;
    int exceptions_on_entry_;
  };

  template <class T, class Copy>
  CommandResult<T> read(Copy copy);

  std::shared_mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_; never cleared
  std::optional<CurrentWorkspace> current_;
};

// A copy of the open workspace's id; INTERNAL_ERROR or WORKSPACE_NOT_OPEN.
CommandResult<std::string> current_workspace_id(WorkspaceState& state);
// A copy of the open workspace's canonical root; INTERNAL_ERROR or WORKSPACE_NOT_OPEN.
CommandResult<std::filesystem::path> current_workspace_root(WorkspaceState& state);
// Which folder the open workspace's root was when it was opened, so that a
// reader can tell whether the root path still leads there;
// INTERNAL_ERROR or WORKSPACE_NOT_OPEN.
CommandResult<FolderIdentity> current_workspace_root_identity(WorkspaceState& state);
// Stores the new content, even when equal to the old one; INTERNAL_ERROR
// (content unchanged, the values dropped) when the state is poisoned.
CommandResult<Done> set_current_workspace(WorkspaceState& state, std::string id, std::filesystem::path root,
                                          FolderIdentity root_identity);
// Empties the state, as it was at start-up: the readers answer
// WORKSPACE_NOT_OPEN until the next `set_current_workspace`. Empty already is
// fine. INTERNAL_ERROR (nothing changed) when the state is poisoned.
CommandResult<Done> clear_current_workspace(WorkspaceState& state);

}  // namespace orvane
