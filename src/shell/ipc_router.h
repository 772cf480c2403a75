#pragma once
// The IPC router: everything between the bridge script's message and the
// command handler that does not need a window. It decodes the bridge's
// message, checks the page's origin and the permission grant, and hands the
// call to a shell plug-in or to the application's command handler.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/ipc.h"
#include "core/state_registry.h"
#include "shell/app_context.h"

namespace orvane::shell {

// The application's command handler: answers the call and returns true, or
// returns false without answering for a name it does not know.
using InvokeHandler = std::function<bool(Invoke& call, StateRegistry& states)>;

// A shell plug-in command ("plugin:<name>|<command>"), already permitted.
using PluginCommandHandler = std::function<bool(std::string_view command, Invoke& call)>;

inline constexpr std::string_view kPluginPrefix = "plugin:";

// Decodes the bridge script's message: {"cmd":…, "args":… | "bytes":"<base64>", "options":…}.
Expected<Invoke> decode_bridge_message(std::string_view message_json, Responder responder);

class IpcRouter {
 public:
  IpcRouter(const Capability& capability, std::string app_origin, InvokeHandler handler, StateRegistry& states);

  void add_plugin(std::string name, PluginCommandHandler handler);

  // Whether `page_url` is a page of the application's own origin.
  bool is_app_origin(std::string_view page_url) const;

  // Routes one message from the bridge of window `window_label` showing
  // `page_url`; the responder is answered exactly once, now or later.
  void route(std::string_view window_label, std::string_view page_url, std::string_view message_json,
             Responder responder);

  // Routes an already decoded call (tests use this directly).
  void route_call(std::string_view window_label, std::string_view page_url, Invoke call);

 private:
  bool is_permitted(std::string_view window_label, std::string_view page_url, std::string_view command) const;

  const Capability& capability_;
  std::string app_origin_;
  InvokeHandler handler_;
  StateRegistry& states_;
  std::map<std::string, PluginCommandHandler, std::less<>> plugins_;
};

}  // namespace orvane::shell
