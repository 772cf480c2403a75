#pragma once
// One delivered call as the dispatcher works on it: argument readers by key,
// state lookup by type, and the answer. The first failing read answers the
// call with the shell's plain-text rejection; every later read is skipped
// (it returns an empty value without looking at the payload), so a handler
// reads everything it needs and then checks `rejected()` once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/ipc.h"
#include "core/json_writer.h"
#include "core/state_registry.h"

namespace orvane {

class CommandCall {
 public:
  CommandCall(Invoke& call, StateRegistry& states) : call_(call), states_(states) {}

  std::string_view name() const { return call_.command; }
  bool rejected() const { return rejected_; }

  // Argument kinds.
  std::string text(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  std::optional<std::uint8_t> optional_u8(std::string_view key);
  std::optional<std::uint64_t> optional_u64(std::string_view key);

  // The managed state of type T; `parameter` names it in the rejection only.
  template <class T>
  T* state(std::string_view parameter) {
    if (rejected_) return nullptr;
    T* found = states_.template try_get<T>();
    if (!found) reject_missing_state(parameter);
    return found;
  }

  // Answers with a result through its reply writer, or with the AppError.
  template <class T>
  void answer(const CommandResult<T>& result) {
    if (result) {
      call_.responder.resolve_json(to_json_text(*result));
    } else {
      call_.responder.reject_json(serialize_app_error(result.error()));
    }
  }
  void answer(const CommandResult<Done>& result) {
    if (result) {
      call_.responder.resolve_json("null");
    } else {
      call_.responder.reject_json(serialize_app_error(result.error()));
    }
  }
  void resolve_json(std::string_view json_text) { call_.responder.resolve_json(json_text); }

 private:
  // The JSON value under `key`, nullptr when missing; rejects for a bytes payload.
  const nlohmann::json* find_argument(std::string_view key, bool& bytes_payload);
  // The value of a required argument; nullptr once the call is rejected
  // (bytes payload, missing key, or an earlier failure).
  const nlohmann::json* required_argument(std::string_view key);
  // The value of an optional argument; nullptr when absent or null, or once
  // the call is rejected.
  const nlohmann::json* optional_argument(std::string_view key);
  void reject_argument(std::string_view key, std::string_view reason);
  void reject_missing_state(std::string_view parameter);
  void reject_type(std::string_view key, const nlohmann::json& value, std::string_view expected);

  Invoke& call_;
  StateRegistry& states_;
  bool rejected_ = false;
};

// The JSON reader's description of a value, as used in rejection texts:
// "null", "boolean `true`", "integer `5`", "floating point `1.5`", …
std::string describe_json_value(const nlohmann::json& value);

}  // namespace orvane
