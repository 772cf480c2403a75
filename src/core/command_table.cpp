// The command table: each row reads its arguments in key order, then its
// states in order, calls the command function and answers. Keep the rows in
// the order of the IPC contract.

#include "core/dispatcher.h"

namespace orvane {
namespace {

void handle_health_check(CommandCall& call) { call.resolve_json("true"); }

constexpr CommandRow kCommandTable[] = {
    {"health_check", handle_health_check},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommandTable; }

}  // namespace orvane
