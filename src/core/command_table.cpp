// The command table: each row reads its arguments in key order, then its
// states in order, calls the command function and answers. Keep the rows in
// the order of the IPC contract.

#include "core/dispatcher.h"
#include "workspace/workspace_commands.h"

namespace orvane {
namespace {

void handle_health_check(CommandCall& call) { call.resolve_json("true"); }

void handle_open_workspace(CommandCall& call) {
  const std::string path = call.text("path");
  auto* state = call.state<WorkspaceState>("state");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(open_workspace(path, *state, *persistence));
}

void handle_read_markdown(CommandCall& call) {
  const std::string relative_path = call.text("relativePath");
  auto* state = call.state<WorkspaceState>("state");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(read_markdown(relative_path, *state, *persistence));
}

constexpr CommandRow kCommandTable[] = {
    {"health_check", handle_health_check},
    {"open_workspace", handle_open_workspace},
    {"read_markdown", handle_read_markdown},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommandTable; }

}  // namespace orvane
