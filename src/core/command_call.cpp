/*
 * Implements the argument readers, the state lookup and the rejection texts of CommandCall. Each
 * typed reader goes through required_argument or optional_argument. Those find the key in the JSON
 * payload and reject a byte body or a missing key. The typed reader then checks the kind of value
 * and rejects with a text built by describe_json_value. Every rejection sets rejected_ before
 * answering, and every later read sees that flag and returns an empty value, so only the first
 * failure reaches the page.
 */
#include "core/command_call.h"

#include <limits>
#include <sstream>

namespace orvane {

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // The JSON reader stores non-negative integer literals as unsigned, so an argument such as 5
    // is described from this branch.
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: {
      std::ostringstream out;
      // The classic locale keeps the decimal point a '.' whatever locale the process runs in.
      out.imbue(std::locale::classic());
      out << value.get<double>();
      return "floating point `" + out.str() + "`";
    }
    // dump adds the quotes and escapes the string; the replace handler writes invalid UTF-8 as a
    // replacement character instead of throwing.
    case nlohmann::json::value_t::string: return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

const nlohmann::json* CommandCall::find_argument(std::string_view key, bool& bytes_payload) {
  bytes_payload = false;
  // A byte body is flagged rather than treated as missing, so callers can give it its own
  // rejection text.
  const auto* json = std::get_if<nlohmann::json>(&call_.payload);
  if (!json) {
    bytes_payload = true;
    return nullptr;
  }
  // A payload that is not an object has no keys at all.
  if (!json->is_object()) return nullptr;
  auto found = json->find(key);
  return found == json->end() ? nullptr : &*found;
}

void CommandCall::reject_argument(std::string_view key, std::string_view reason) {
  // Set before answering, so every later read or state lookup on this call returns at once.
  rejected_ = true;
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += call_.command;
  text += "`: ";
  text += reason;
  call_.responder.reject_text(text);
}

void CommandCall::reject_type(std::string_view key, const nlohmann::json& value, std::string_view expected) {
  reject_argument(key, "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

void CommandCall::reject_missing_state(std::string_view parameter) {
  rejected_ = true;
  std::string text = "state not managed for field `";
  text += parameter;
  text += "` on command `";
  text += call_.command;
  text += "`. You must register the state with the application builder before using this command";
  call_.responder.reject_text(text);
}

namespace {

// A non-negative integer, whether the reader stored it signed or unsigned.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& value) {
  // Checked first because an unsigned value also answers true to is_number_integer, and reading it
  // as int64 would wrap values above the int64 range.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

}  // namespace

const nlohmann::json* CommandCall::required_argument(std::string_view key) {
  if (rejected_) return nullptr;
  bool bytes = false;
  const nlohmann::json* value = find_argument(key, bytes);
  if (bytes) {
    reject_argument(key, bytes_payload_reason(call_.command, key));
  } else if (!value) {
    reject_argument(key, missing_key_reason(call_.command, key));
  }
  // Both reject branches set rejected_, so a call rejected just now also yields nullptr; a found
  // value passes only on a call that is still unrejected.
  return rejected_ ? nullptr : value;
}

const nlohmann::json* CommandCall::optional_argument(std::string_view key) {
  if (rejected_) return nullptr;
  bool bytes = false;
  const nlohmann::json* value = find_argument(key, bytes);
  if (bytes) {
    reject_argument(key, bytes_payload_reason(call_.command, key));
    return nullptr;
  }
  // An explicit null counts as absent, so {"x":null} and {} both give nullptr here.
  return value && !value->is_null() ? value : nullptr;
}

std::string CommandCall::text(std::string_view key) {
  const nlohmann::json* value = required_argument(key);
  // The empty string is only a placeholder; the handler must check rejected() before using it.
  if (!value) return {};
  if (value->is_string()) return value->get<std::string>();
  reject_type(key, *value, "a string");
  return {};
}

bool CommandCall::boolean(std::string_view key) {
  const nlohmann::json* value = required_argument(key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  reject_type(key, *value, "a boolean");
  return false;
}

std::optional<std::string> CommandCall::optional_text(std::string_view key) {
  const nlohmann::json* value = optional_argument(key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  reject_type(key, *value, "a string");
  return std::nullopt;
}

std::optional<std::uint8_t> CommandCall::optional_u8(std::string_view key) {
  const nlohmann::json* value = optional_argument(key);
  if (!value) return std::nullopt;
  // The reader keeps the literal's form: 2.0 and 2e0 are floating point.
  if (auto number = non_negative_integer(*value)) {
    // Example: 300 passes the non-negative check but fails here, giving "invalid value: integer
    // `300`, expected u8".
    if (*number <= 255) return static_cast<std::uint8_t>(*number);
    reject_argument(key, "invalid value: " + describe_json_value(*value) + ", expected u8");
  } else if (value->is_number_integer()) {
    reject_argument(key, "invalid value: " + describe_json_value(*value) + ", expected u8");
  } else {
    // Floats, strings, booleans and containers are type errors: 2.0 gives "invalid type: floating
    // point `2`, expected u8".
    reject_type(key, *value, "u8");
  }
  return std::nullopt;
}

std::optional<std::uint64_t> CommandCall::optional_u64(std::string_view key) {
  const nlohmann::json* value = optional_argument(key);
  if (!value) return std::nullopt;
  // Every non-negative integer the reader holds fits in u64, so no range check is needed.
  if (auto number = non_negative_integer(*value)) return number;
  if (value->is_number_integer()) {
    reject_argument(key, "invalid value: " + describe_json_value(*value) + ", expected u64");
  } else {
    reject_type(key, *value, "u64");
  }
  return std::nullopt;
}

}  // namespace orvane
