/*
 * Shows a two-button question as a GTK dialog and passes the choice to a callback. The call to ask
 * returns at once; the answer comes later from the main loop through on_response, which closes the
 * dialog before it calls back. The callback lives in a heap box tied to the signal connection, so
 * it is freed with the dialog even when no answer came.
 */
#include "platform/gtk/message_dialog_gtk.h"

#include <gtk/gtk.h>

#include "base/main_thread.h"

namespace vornel {

namespace {

// Positive, as GTK's own response ids are negative: closing the dialog sends one of those, which
// counts as not first.
constexpr int kFirst = 1;
constexpr int kSecond = 2;

void on_response(GtkDialog* dialog, int response, gpointer data) {
  auto* answered = static_cast<std::function<void(bool)>*>(data);
  // Taken out first: destroying the dialog frees the callback's box.
  auto callback = std::move(*answered);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (callback) callback(response == kFirst);
}

void free_callback(gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); }

}  // namespace

void GtkMessageDialogs::ask(const DialogSpec& spec, std::function<void(bool first)> answered) {
  assert_main_thread();
  // "%s": the text is never read as a format, and a plain message dialog reads no markup.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", spec.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
  GtkWidget* first = gtk_dialog_add_button(GTK_DIALOG(dialog), spec.first_button.c_str(), kFirst);
  // Otherwise an underscore would mark a shortcut letter, and "save_as" would show as "saveas".
  gtk_button_set_use_underline(GTK_BUTTON(first), FALSE);
  GtkWidget* second = gtk_dialog_add_button(GTK_DIALOG(dialog), spec.second_button.c_str(), kSecond);
  gtk_button_set_use_underline(GTK_BUTTON(second), FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kFirst);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new std::function<void(bool)>(std::move(answered)), free_callback, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

}  // namespace vornel
