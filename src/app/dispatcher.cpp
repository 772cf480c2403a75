#include "app/dispatcher.h"

#include <array>

namespace orvane {
namespace {

// Names are at most 23 bytes long and no length is shared by more than two
// commands, so the table is indexed by length once, at first use.
constexpr std::size_t kLongestName = 23;

struct LengthIndex {
  std::array<std::array<const CommandRow*, 2>, kLongestName + 1> rows{};

  LengthIndex() {
    for (const CommandRow& row : command_table()) {
      auto& slot = rows.at(row.name.size());
      (slot[0] ? slot[1] : slot[0]) = &row;
    }
  }
};

}  // namespace

const CommandRow* find_command(std::string_view name) {
  static const LengthIndex index;
  if (name.size() > kLongestName) return nullptr;
  for (const CommandRow* row : index.rows[name.size()]) {
    if (row && row->name == name) return row;
  }
  return nullptr;
}

bool dispatch_command(Invoke& call, StateRegistry& states) {
  const CommandRow* row = find_command(call.command);
  if (!row) return false;
  CommandCall command(call, states);
  row->handle(command);
  return true;
}

}  // namespace orvane
