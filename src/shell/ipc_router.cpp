/*
 * Turns one bridge message into a command call and dispatches it. route decodes the message and
 * rejects decoding errors; route_call then checks the page origin. It checks plug-in commands
 * against the capability's window and command list, and hands each call to the named plug-in or to
 * the application handler. On every path the responder either goes to a handler that returned true
 * or is rejected with a text.
 */
#include "shell/ipc_router.h"

#include <algorithm>

namespace orvane::shell {
namespace {

// Decodes standard base64 up to the first '=' or the end, and any other character outside the
// alphabet fails the whole payload. Leftover bits at the end are dropped. Example: "TWE=" gives
// 19, 22, 4; the decoder emits 77 after twelve bits and 97 after eighteen, so two bytes.
Expected<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  auto value_of = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int value = value_of(c);
    if (value < 0) return fail("invalid base64 in a bytes payload");
    // Only the low bits of buffer are ever read, so older bits shifted out of its 32 bits do not
    // matter.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace

Expected<Invoke> decode_bridge_message(std::string_view message_json, Responder responder) {
  // The non-throwing parse marks bad JSON as discarded instead of raising.
  nlohmann::json message = nlohmann::json::parse(message_json, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return fail("malformed IPC message");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail("malformed IPC message: no command name");
  Invoke call;
  call.command = cmd->get<std::string>();
  call.responder = std::move(responder);
  // A string "bytes" wins over "args". A "bytes" that is not a string is ignored, and with neither
  // key the payload is an empty object.
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_string()) {
    auto decoded = decode_base64(bytes->get_ref<const std::string&>());
    if (!decoded) return fail(std::move(decoded).error());
    call.payload = std::move(*decoded);
  } else if (auto args = message.find("args"); args != message.end()) {
    call.payload = std::move(*args);
  } else {
    call.payload = nlohmann::json::object();
  }
  return call;
}

IpcRouter::IpcRouter(const Capability& capability, std::string app_origin, InvokeHandler handler,
                     StateRegistry& states)
    : capability_(capability), app_origin_(std::move(app_origin)), handler_(std::move(handler)), states_(states) {}

void IpcRouter::add_plugin(std::string name, PluginCommandHandler handler) {
  plugins_.insert_or_assign(std::move(name), std::move(handler));
}

bool IpcRouter::is_app_origin(std::string_view page_url) const {
  // The origin must be followed by the path, so "orvane://localhost.evil" fails.
  return page_url.size() > app_origin_.size() && page_url.substr(0, app_origin_.size()) == app_origin_ &&
         page_url[app_origin_.size()] == '/';
}

bool IpcRouter::is_permitted(std::string_view window_label, std::string_view page_url,
                             std::string_view command) const {
  // The window label must equal the capability's window, and the command is looked up by its full
  // name, prefix included.
  if (window_label != capability_.window || !is_app_origin(page_url)) return false;
  const auto& allowed = capability_.allowed_commands;
  return std::find(allowed.begin(), allowed.end(), command) != allowed.end();
}

void IpcRouter::route(std::string_view window_label, std::string_view page_url, std::string_view message_json,
                      Responder responder) {
  // The real responder is kept out of decoding so it is still at hand to reject a malformed
  // message.
  auto call = decode_bridge_message(message_json, Responder{});
  if (!call) {
    responder.reject_text(call.error());
    return;
  }
  call->responder = std::move(responder);
  route_call(window_label, page_url, std::move(*call));
}

void IpcRouter::route_call(std::string_view window_label, std::string_view page_url, Invoke call) {
  if (!is_app_origin(page_url)) {
    // The bridge exists only on the application's pages; anything else is refused.
    call.responder.reject_text("Origin " + std::string(page_url) + " is not allowed to call the back end");
    return;
  }
  std::string_view name = call.command;
  // For "plugin:dialog|open" the plug-in key is "dialog" and it receives "open". A name with no
  // '|', an unregistered plug-in or a handler returning false all end as not found.
  if (name.substr(0, kPluginPrefix.size()) == kPluginPrefix) {
    if (!is_permitted(window_label, page_url, name)) {
      call.responder.reject_text("Command " + call.command + " not allowed by ACL");
      return;
    }
    std::string_view rest = name.substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    auto plugin = plugins_.find(rest.substr(0, bar));
    if (bar != std::string_view::npos && plugin != plugins_.end() &&
        plugin->second(rest.substr(bar + 1), call)) {
      return;
    }
    call.responder.reject_text("Command " + call.command + " not found");
    return;
  }
  // Unprefixed commands go to the application handler with the state registry; an empty handler
  // counts as not found.
  if (!handler_ || !handler_(call, states_)) {
    call.responder.reject_text("Command " + call.command + " not found");
  }
}

}  // namespace orvane::shell
