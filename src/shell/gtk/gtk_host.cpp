// The GTK 3 / WebKitGTK 4.1 host: one window "main" with one web view that
// shows the embedded page under the application origin, the IPC bridge, the
// navigation rules, the page's return when its web process ends, and the
// event loop.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "shell/app_builder.h"
#include "shell/asset_server.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/test_hooks.h"
#include "shell/web_process_recovery.h"

// The page-side half of the bridge as one C string; install_bridge injects it into app-origin
// pages before their own scripts run.
extern "C" const char orvane_bridge_script[];  // bridge.js, embedded at build time

namespace orvane::shell {
namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

// Must match the detail in the "script-message-with-reply-received::orvane_ipc" signal connected
// in install_bridge.
constexpr const char* kMessageHandler = "orvane_ipc";

// The only Window the host hands out. It holds the GtkWindow pointer without taking a reference.
class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(std::string label, GtkWindow* window) : label_(std::move(label)), window_(window) {}
  std::string_view label() const override { return label_; }
  GtkWindow* native() const { return window_; }

  Status<> set_icon(const WindowIcon& icon) override {
    // The buffer must hold exactly width × height × 4 bytes of 8-bit RGBA, so a 16×16 icon needs
    // 1024. The product is formed in size_t.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
      return fail("invalid window icon");
    }
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                          icon.height, icon.width * 4, nullptr, nullptr));
    if (!pixbuf) return fail("unable to create the window icon");
    gtk_window_set_icon(window_, pixbuf.get());
    return done;
  }

 private:
  std::string label_;
  GtkWindow* window_;
};

// Cuts at the first '#', so "/index.html#top" and "/index.html" compare equal in on_decide_policy.
std::string strip_fragment(std::string_view uri) { return std::string(uri.substr(0, uri.find('#'))); }

// Only http, https and mailto targets are handed to the system; others are just refused by
// on_decide_policy.
bool is_external_address(std::string_view uri) {
  return uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0 || uri.rfind("mailto:", 0) == 0;
}

// A crash, and any reason not listed, maps to kCrashed.
WebProcessEnd read_termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return WebProcessEnd::kExceededMemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return WebProcessEnd::kTerminatedByApi;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return WebProcessEnd::kCrashed;
}

// Flushed at once so the notice reaches stderr even if the process ends soon after.
void log_line(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// Owns the web context, the window handle, the router and the adopted plug-ins. Every GLib
// callback receives this object as user data, so it must outlive the loop; AppBuilder::run never
// deletes it.
class Host final : public App {
 public:
  // router_ is built from context_ after the move, which relies on context_ being declared before
  // router_.
  Host(AppContext context, StateRegistry& states, InvokeHandler handler, PageLoadHandler page_loaded)
      : context_(std::move(context)),
        states_(states),
        router_(context_.capability, std::string(kAppOrigin), std::move(handler), states),
        page_loaded_(std::move(page_loaded)) {}

  StateRegistry& states() override { return states_; }
  // Only one window exists, so any other label, or a call before create_window, yields nullptr.
  Window* get_window(std::string_view label) override {
    return window_ && window_->label() == label ? window_.get() : nullptr;
  }
  const WindowIcon* default_window_icon() const override {
    return context_.default_window_icon.rgba.empty() ? nullptr : &context_.default_window_icon;
  }
  Expected<std::filesystem::path> app_data_dir() const override { return resolve_app_data_dir(context_.identifier); }

  IpcRouter& router() { return router_; }

  // Order matters here. The data manager, sandbox, app scheme and automation setting go on the web
  // context, and the bridge goes on the content manager, before the view is made from them. The
  // new toplevel then takes ownership of the view.
  Status<> create_window() {
    // Without a resolvable data directory no window is made; otherwise storage and cache go in
    // "webview" and "webview-cache" below it.
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(data_dir.error());
    const std::string web_data = (*data_dir / "webview").string();
    const std::string web_cache = (*data_dir / "webview-cache").string();
    GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
        "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
    web_context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    webkit_web_context_set_sandbox_enabled(web_context_.get(), TRUE);
    webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_app_scheme();

    // Automation is honoured only in a test build started with WEBKIT_INSPECTOR_SERVER set. The
    // view is then marked as automated and is the view on_automation_create_view lends.
    automated_ = gtk::kTestBuild && std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    if (gtk::kTestBuild) {
      webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
      g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    install_bridge(content.get());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                         "user-content-manager", content.get(), "is-controlled-by-automation",
                                         automated_ ? TRUE : FALSE, nullptr));
    configure_settings();
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const WindowConfig& config = context_.window;
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    // Only the minimum size is a hint; the zeroed rest of GdkGeometry is ignored because only
    // GDK_HINT_MIN_SIZE is passed.
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
    if (config.centered) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
    // Destroying the window, whether by the user, on_view_close or close_window_once, ends the
    // event loop through on_window_destroy.
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);
    window_ = std::make_unique<GtkWindowHandle>(config.label, GTK_WINDOW(window));
    return done;
  }

  void load_page() {
#ifdef ORVANE_DEV_SERVER
    const std::string url = context_.dev_url;
#else
    // A window url of "index.html" loads kAppOrigin followed by "/index.html", which
    // on_scheme_request serves from the embedded table.
    const std::string url = std::string(kAppOrigin) + "/" + context_.window.url;
#endif
    webkit_web_view_load_uri(view_, url.c_str());
  }

  void show() {
    // An invisible window is still created and its page loaded; it is only never shown.
    if (context_.window.visible) gtk_widget_show_all(GTK_WIDGET(window_->native()));
  }

  GtkWindowHandle* window() { return window_.get(); }

  // Why the window was closed by the shell rather than the user, if it was.
  const std::optional<std::string>& failure() const { return failure_; }

  // attach runs first so the plug-in knows its window before any call. The router keeps a raw
  // pointer, which stays valid because plugins_ holds the plug-in for the host's lifetime.
  void adopt_plugin(std::unique_ptr<Plugin> plugin) {
    plugin->attach(*window_);
    Plugin* raw = plugin.get();
    router_.add_plugin(raw->name(), [raw](std::string_view command, Invoke& call) { return raw->handle(command, call); });
    plugins_.push_back(std::move(plugin));
  }

 private:
  void configure_settings() {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Developer extras stay off, scripts cannot open windows by themselves, and console output
    // reaches stdout only in a test build.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, gtk::kTestBuild);
  }

  void register_app_scheme() {
    const std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    // WebKit then treats the custom scheme as secure and allows CORS requests to it, as it does
    // for https.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  void install_bridge(WebKitUserContentManager* content) {
    // Only top-frame documents under the app origin get the bridge, injected at document start so
    // it exists before any page script.
    const std::string allow = std::string(kAppOrigin) + "/*";
    const gchar* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(orvane_bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The content manager holds its own reference to the script, so this one is dropped.
    webkit_user_script_unref(script);
    // Registered with reply so each message can be answered later through its reply object;
    // nullptr selects the default script world.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
    g_signal_connect(content, "script-message-with-reply-received::orvane_ipc", G_CALLBACK(on_script_message), this);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* host = static_cast<Host*>(data);
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    // A null path is treated as the root, which resolves to the page.
    auto served = serve_asset(host->context_, path ? path : "/");
    if (!served || !*served) {
      // A failed decompression reports its own text and a missing key reports "not found"; both
      // end the request with G_IO_ERROR_NOT_FOUND.
      GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s",
                                  served ? "not found" : served.error().c_str()));
      webkit_uri_scheme_request_finish_error(request, error.get());
      return;
    }
    ServedAsset& asset = **served;
    const gsize length = asset.bytes.size();
    // The bytes are copied into a GBytes that the memory stream refs, so the served asset may go
    // out of scope on return.
    GBytes* bytes = g_bytes_new_take(g_memdup2(asset.bytes.data(), length), length);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Content-Type is set on the response and in the header set; the security policy header is
    // added only when the asset carries one.
    soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
    if (!asset.content_security_policy.empty()) {
      soup_message_headers_append(headers, "Content-Security-Policy", asset.content_security_policy.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* host = static_cast<Host*>(data);
    // The router may answer after this handler returns, so the reply is ref'd here and unref'd in
    // the sink once its value is sent.
    webkit_script_message_reply_ref(reply);
    GObjectPtr<JSCContext> js_context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    // The reply travels as one string the bridge script parses; rejecting
    // through the engine would hand the page an Error object instead of the
    // back end's own value.
    auto sink = [reply, js_ctx = std::shared_ptr<JSCContext>(js_context.release(), g_object_unref)](
                    std::string envelope) {
      // The sink keeps the JSC context alive through its shared_ptr, so the answer string can
      // still be created in it when the reply comes late.
      GObjectPtr<JSCValue> text(jsc_value_new_string(js_ctx.get(), envelope.c_str()));
      webkit_script_message_reply_return_value(reply, text.get());
      webkit_script_message_reply_unref(reply);
    };
    // The message text, or empty text if it cannot be read, goes to the router with the window
    // label and the view's current URI, or "" when there is none.
    GCharPtr message(jsc_value_to_string(value));
    const gchar* uri = webkit_web_view_get_uri(host->view_);
    host->router_.route(host->context_.window.label, uri ? uri : "", message ? message.get() : "",
                        Responder(std::move(sink)));
    // TRUE tells WebKit the answer will come through the held reply.
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* host = static_cast<Host*>(data);
    // Response decisions keep WebKit's default handling; only navigations and new-window requests
    // are judged here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const std::string target = webkit_uri_request_get_uri(request);
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      const gchar* current = webkit_web_view_get_uri(view);
      // Fragments are ignored in the comparison. From "/index.html#a", a clicked link to
      // "/index.html#b" counts as the same document, while a link to "/other.html" does not.
      const bool same_document = current && strip_fragment(current) == strip_fragment(target);
      // App-origin loads that are not link clicks, such as the launch load or a reload, are
      // allowed. A clicked app-origin link is allowed only within the current document.
      if (host->router_.is_app_origin(target) && (!link || same_document)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
#ifdef ORVANE_DEV_SERVER
      // With the dev server, loads under its URL are allowed too, again except link clicks.
      if (target.rfind(host->context_.dev_url, 0) == 0 && !link) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
#endif
    }
    // The view never leaves the page; web addresses go to the system browser.
    if ((link || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) && is_external_address(target)) {
      host->open_externally(target);
    }
    // Everything else, including every new-window request, is refused inside the view.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  void open_externally(const std::string& uri) {
    // In a test build with the log variable set, the address is recorded instead of launched;
    // launch errors are discarded.
    if (gtk::record_external_open(uri)) return;
    GError* error = nullptr;
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) g_error_free(error);
  }

  // Returning nullptr refuses every new view the page asks for.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* host = static_cast<Host*>(data);
    // A page calling window.close() destroys the toplevel, which quits the loop through
    // on_window_destroy.
    if (host->window_) gtk_widget_destroy(GTK_WIDGET(host->window_->native()));
  }

  static void on_window_destroy(GtkWidget*, gpointer data) {
    // Set first so a web process that ends during teardown is neither reloaded nor reported as a
    // failure.
    static_cast<Host*>(data)->closing_ = true;
    gtk_main_quit();
  }

  // Without this the window keeps the dead page's last picture and answers
  // nothing. The page starts afresh as at launch, and its load is reported
  // as any other (on_load_changed).
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->closing_) return;
    const WebProcessEnd end = read_termination_reason(reason);
    // recovery_ is told when this end happened and answers whether to reload the page or give up.
    if (host->recovery_.on_end(WebProcessRecovery::Clock::now()) == WebProcessRecovery::Action::kReload) {
      log_line(reload_notice(end));
      host->load_page();
      return;
    }
    // Logged and shown by the caller of run, as start-up failures are, once
    // the window is gone and the loop has ended. The view is still inside
    // its own report here and must outlive it.
    host->failure_ = give_up_text(end);
    g_idle_add(close_window_once, host);
  }

  // Committed, not finished: from here on the view holds the new document,
  // whose scripts may already call, while the document before it sends
  // nothing more. Same-document moves (a fragment) report no load at all.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (event == WEBKIT_LOAD_COMMITTED && host->page_loaded_) host->page_loaded_(host->states_);
  }

  static gboolean close_window_once(gpointer data) {
    auto* host = static_cast<Host*>(data);
    // Skips the destroy if the user closed the window before this idle call ran.
    if (!host->closing_) gtk_widget_destroy(GTK_WIDGET(host->window_->native()));
    return G_SOURCE_REMOVE;
  }

  // Reports the product name and package version to the automation session and lets it ask for a
  // view.
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* host = static_cast<Host*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host->context_.product_name.c_str());
    webkit_application_info_set_version(info, host->context_.package.major, host->context_.package.minor,
                                        host->context_.package.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
  }

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* host = static_cast<Host*>(data);
    // Only an automated host lends its existing view; otherwise the session gets none.
    return host->automated_ ? host->view_ : nullptr;
  }

  AppContext context_;
  StateRegistry& states_;
  IpcRouter router_;
  PageLoadHandler page_loaded_;
  GObjectPtr<WebKitWebContext> web_context_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  std::unique_ptr<GtkWindowHandle> window_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  bool automated_ = false;
  // Set once the toplevel is being destroyed; read by the termination and idle handlers.
  bool closing_ = false;
  WebProcessRecovery recovery_;
  // Set only when recovery gives up; run turns it into a kShell error after the loop ends.
  std::optional<std::string> failure_;
};

}  // namespace

// Initialises GTK, builds the host and window, hands over plug-ins, starts the page load and runs
// the setup hook. It then shows the window and blocks in gtk_main until the window is destroyed.
Status<RunError> AppBuilder::run(AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail(RunError{RunError::Kind::kShell, "unable to initialise GTK: cannot open display"});
  }
  g_set_prgname("orvane");
  g_set_application_name(context.product_name.c_str());

  // The host lives until the process ends; states and plug-ins are never torn down.
  auto* host = new Host(std::move(context), states_, std::move(handler_), std::move(page_load_handler_));
  // Window creation errors are kSetup failures, while GTK initialisation and web-process give-up
  // are kShell failures.
  if (auto created = host->create_window(); !created) {
    return fail(RunError{RunError::Kind::kSetup, created.error()});
  }
  // Plug-ins are attached only once the window exists, since attach needs it. The builder's list
  // is then emptied because the host owns them.
  for (auto& plugin : plugins_) host->adopt_plugin(std::move(plugin));
  plugins_.clear();
  // The load only starts here; setup_ then sees a host that already has its window, router and
  // plug-ins.
  host->load_page();
  if (setup_) {
    if (auto result = setup_(*host); !result) {
      return fail(RunError{RunError::Kind::kSetup, "error encountered during setup hook: " + result.error()});
    }
  }
  host->show();
  gtk_main();
  // A failure set by the web-process handler outlives the loop and is returned here.
  if (host->failure()) return fail(RunError{RunError::Kind::kShell, *host->failure()});
  return done;
}

}  // namespace orvane::shell
