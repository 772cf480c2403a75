// The native-dialog plug-in: "plugin:dialog|open" shows GTK's native file
// chooser and answers with the chosen path (or list of paths when
// `multiple` is set), or null on cancel. The chooser runs inside the event
// loop, so other calls keep being answered while it is open.

#include <gtk/gtk.h>

#include "core/json_writer.h"
#include "shell/app_builder.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/test_hooks.h"

namespace orvane::shell {
namespace {

using gtk::GCharPtr;

// Options read from the call's "options" object; each field keeps its default when it is absent or
// of the wrong type.
struct DialogOptions {
  bool directory = false;
  bool multiple = false;
  std::string title;
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;
  };
  std::vector<Filter> filters;
};

// The payload must be a JSON object. A missing or null "options" gives the defaults, and any other
// non-object is rejected with the same text.
Expected<DialogOptions> read_dialog_options(const Payload& payload) {
  const auto* args = std::get_if<nlohmann::json>(&payload);
  if (!args || !args->is_object()) return fail("invalid args `options` for command `open`: expected an object");
  DialogOptions options;
  auto found = args->find("options");
  if (found == args->end() || found->is_null()) return options;
  const nlohmann::json& o = *found;
  if (!o.is_object()) return fail("invalid args `options` for command `open`: expected an object");
  // A flag is set only by a JSON boolean true; 1 or "true" leave it false.
  auto flag = [&](const char* key) { return o.contains(key) && o[key].is_boolean() && o[key].get<bool>(); };
  options.directory = flag("directory");
  options.multiple = flag("multiple");
  if (o.contains("title") && o["title"].is_string()) options.title = o["title"].get<std::string>();
  if (o.contains("filters") && o["filters"].is_array()) {
    for (const auto& f : o["filters"]) {
      // Non-object filters are skipped. Non-string extensions are dropped from a kept filter, even
      // if that leaves the filter with none.
      if (!f.is_object()) continue;
      DialogOptions::Filter filter;
      if (f.contains("name") && f["name"].is_string()) filter.name = f["name"].get<std::string>();
      if (f.contains("extensions") && f["extensions"].is_array()) {
        for (const auto& e : f["extensions"]) {
          if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
        }
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

// No paths always gives null. Otherwise multiple mode gives an array of every path and single mode
// gives only the first, so {"/a","/b"} with multiple false answers "/a".
std::string write_answer(const std::vector<std::string>& paths, bool multiple) {
  JsonWriter out;
  if (paths.empty()) {
    out.null();
  } else if (multiple) {
    write_json(out, paths);
  } else {
    out.string(paths.front());
  }
  return out.take();
}

// Created in show_chooser and freed by on_response, which takes ownership when the dialog answers.
struct PendingDialog {
  GtkFileChooserNative* chooser;
  Responder responder;
  bool multiple;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Owning the state here frees it however the dialog ended; any response other than accept, such
  // as cancel or close, answers null.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item; item = item->next) {
      // Each filename is freed by GCharPtr after it is copied, and the list itself by
      // g_slist_free.
      GCharPtr name(static_cast<gchar*>(item->data));
      paths.emplace_back(name.get());
    }
    g_slist_free(files);
  }
  pending->responder.resolve_json(write_answer(paths, pending->multiple));
  // Drops the reference returned by gtk_file_chooser_native_new once the answer has been sent.
  g_object_unref(pending->chooser);
}

class DialogPlugin final : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  void attach(Window& window) override { parent_ = &window; }

  bool handle(std::string_view command, Invoke& call) override {
    // False leaves any command other than "open" to the router.
    if (command != "open") return false;
    auto options = read_dialog_options(call.payload);
    if (!options) {
      call.responder.reject_text(options.error());
      return true;
    }
    // In a test build with a queue file, the next queued line answers instead of a chooser. An
    // empty line or "null" means cancel; any other text is one path.
    if (auto scripted = gtk::take_scripted_dialog_answer()) {
      std::vector<std::string> paths;
      if (!scripted->empty() && *scripted != "null") paths.push_back(*scripted);
      call.responder.resolve_json(write_answer(paths, options->multiple));
      return true;
    }
    show_chooser(*options, std::move(call.responder));
    return true;
  }

 private:
  void show_chooser(const DialogOptions& options, Responder responder) {
    const GtkFileChooserAction action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWindow* parent = nullptr;
    // The first toplevel, if any, becomes the parent; the list is freed but not the windows it
    // names.
    if (auto* toplevels = gtk_window_list_toplevels()) {
      if (toplevels->data) parent = GTK_WINDOW(toplevels->data);
      g_list_free(toplevels);
    }
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.empty() ? nullptr : options.title.c_str(), parent, action, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
    for (const auto& filter : options.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        // An extension "png" becomes the pattern "*.png".
        gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
      }
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), gtk_filter);  // takes the floating ref
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // The responder moves into heap state because the answer arrives later from the event loop,
    // after this call returns.
    auto* pending = new PendingDialog{chooser, std::move(responder), options.multiple};
    g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  Window* parent_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> create_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace orvane::shell
