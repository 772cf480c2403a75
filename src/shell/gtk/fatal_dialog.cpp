#include <gtk/gtk.h>

#include <string>

#include "shell/app_builder.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/test_hooks.h"

namespace orvane::shell {
namespace {

// Test build: once the dialog is on screen, its own title and text are
// recorded and it is closed, as a user would close it.
gboolean answer_for_test(gpointer data) {
  GtkWidget* dialog = GTK_WIDGET(data);
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  gtk::GCharPtr owned(text);
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  if (gtk::record_fatal_dialog(title ? title : "", owned ? owned.get() : "")) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  }
  return G_SOURCE_REMOVE;
}

void on_dialog_mapped(GtkWidget* dialog, gpointer) { g_idle_add(answer_for_test, dialog); }

}  // namespace

void show_fatal_error(std::string_view title, std::string_view text) {
  // The shell may have opened the display already; then this is a no-op
  // that answers true.
  if (!gtk_init_check(nullptr, nullptr)) return;
  const std::string message(text);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  if (gtk::kTestBuild) g_signal_connect(dialog, "map", G_CALLBACK(on_dialog_mapped), nullptr);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace orvane::shell
