/*
 * Runs GTK's main loop and feeds it functions posted from other threads and quit signals.
 * Construct it on the main thread, which it claims for later checks.
 */
#include "platform/gtk/app_loop_gtk.h"

#include <csignal>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "base/main_thread.h"

namespace vornel {

namespace {

struct Posted {
  std::shared_ptr<std::atomic<bool>> open;
  std::function<void()> fn;
};

gboolean run_posted(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  // A function still queued when the loop object is destroyed is skipped; free_posted deletes it
  // either way.
  if (posted->open->load()) posted->fn();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<Posted*>(data); }

gboolean on_quit_signal(gpointer data) {
  const auto& on_quit = *static_cast<std::function<void()>*>(data);
  if (on_quit) on_quit();
  // Keeps the source installed, so a second signal is handled too.
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkAppLoop::GtkAppLoop() { claim_main_thread(); }

GtkAppLoop::~GtkAppLoop() {
  open_->store(false);
  for (unsigned source : signal_sources_) g_source_remove(source);
}

void GtkAppLoop::post_to_main(std::function<void()> fn) {
  // Default priority puts posts ahead of ordinary idle work.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new Posted{open_, std::move(fn)}, free_posted);
}

void GtkAppLoop::exit(int status) {
  assert_main_thread();
  exit_status_ = status;
  gtk_main_quit();
}

void GtkAppLoop::route_quit_signals(std::function<void()> on_quit) {
  assert_main_thread();
  on_quit_ = std::move(on_quit);
  // The sources hold the address of on_quit_, so the destructor must remove them.
  for (int number : {SIGTERM, SIGINT}) signal_sources_.push_back(g_unix_signal_add(number, on_quit_signal, &on_quit_));
}

int GtkAppLoop::run() {
  assert_main_thread();
  gtk_main();
  return exit_status_;
}

}  // namespace vornel
