#pragma once
// The shell as the application sees it: a builder that collects plug-ins,
// managed states, the set-up hook and the command handler, and then runs
// the application with its AppContext. The GTK/WebKit implementation lives
// in src/shell/gtk; nothing in this header needs a display.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/state_registry.h"
#include "shell/app_context.h"
#include "shell/ipc_router.h"

namespace orvane::shell {

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  virtual Status<> set_icon(const WindowIcon& icon) = 0;
};

// What the set-up hook may use.
class App {
 public:
  virtual ~App() = default;
  virtual StateRegistry& states() = 0;
  virtual Window* get_window(std::string_view label) = 0;
  virtual const WindowIcon* default_window_icon() const = 0;
  // The per-user data folder joined with the application identifier.
  virtual Expected<std::filesystem::path> app_data_dir() const = 0;
};

using SetupHook = std::function<Status<>(App& app)>;

// Told, on the main thread, each time the window's page is loaded: at
// launch, when it is loaded again after its web process ended, and on any
// later load of the page. The page starts over with empty stores then.
// Calls run one at a time on the main thread too, and the engine delivers a
// page's messages before it reports the load that replaces that page, so
// every call of the page that went has been answered before this runs, and
// none of the new page arrives before it.
using PageLoadHandler = std::function<void(StateRegistry& states)>;

// A shell plug-in answers the commands "plugin:<name>|<command>".
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Answers `call` (now or later) and returns true, or returns false for a
  // command it does not have.
  virtual bool handle(std::string_view command, Invoke& call) = 0;
  // Called once the window exists, before any call is delivered.
  virtual void attach(Window& /*window*/) {}
};

struct RunError {
  enum class Kind { kShell, kSetup };
  Kind kind;
  std::string text;
};

class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
  }
  template <class T>
  AppBuilder& manage(std::unique_ptr<T> state) {
    states_.manage(std::move(state));
    return *this;
  }
  AppBuilder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  AppBuilder& invoke_handler(InvokeHandler handler) {
    handler_ = std::move(handler);
    return *this;
  }
  AppBuilder& page_load_handler(PageLoadHandler handler) {
    page_load_handler_ = std::move(handler);
    return *this;
  }

  // Creates the window, runs the set-up hook and then the event loop until
  // the window closes. When the page's web process ends, the page is loaded
  // again (and the page-load handler told, as for every load of the page);
  // when it ends again soon after (web_process_recovery.h), the
  // window is closed and run fails with kShell and the reason. Implemented
  // by the platform host.
  Status<RunError> run(AppContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  StateRegistry states_;
  SetupHook setup_;
  InvokeHandler handler_;
  PageLoadHandler page_load_handler_;
};

// Shows `text` in a native error dialog titled `title` and waits until it is
// closed; does nothing when no display can be opened. For start-up
// failures, which have no window of their own to show them.
void show_fatal_error(std::string_view title, std::string_view text);

// The native-dialog plug-in ("plugin:dialog|open").
std::unique_ptr<Plugin> create_dialog_plugin();

// $XDG_DATA_HOME (when absolute) or ~/.local/share, joined with `identifier`.
Expected<std::filesystem::path> resolve_app_data_dir(std::string_view identifier);

// The origin the page is served under, and the page's address.
inline constexpr std::string_view kAppScheme = "orvane";
inline constexpr std::string_view kAppOrigin = "orvane://localhost";

}  // namespace orvane::shell
