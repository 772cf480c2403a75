#pragma once
// dispatch_command: the back end's only entry for calls from the page.
// It matches the command name byte for byte, reads the arguments and states
// the command needs, calls the command function and answers the call before
// it returns. Every call runs synchronously on the main thread.

#include <span>
#include <string_view>

#include "core/command_call.h"
#include "core/ipc.h"
#include "core/state_registry.h"

namespace orvane {

using CommandHandler = void (*)(CommandCall& call);

struct CommandRow {
  std::string_view name;
  CommandHandler handle;
};

// The command table: one row per command, defined in command_table.cpp.
std::span<const CommandRow> command_table();

// The row named exactly `name`, or nullptr. Costs a branch on the length and
// at most two comparisons.
const CommandRow* find_command(std::string_view name);

// Answers the call and returns true for a command of the table; returns
// false without answering for any other name (the shell then rejects it
// with "Command <name> not found").
bool dispatch_command(Invoke& call, StateRegistry& states);

}  // namespace orvane
