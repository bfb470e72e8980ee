#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/app_loop.h"

namespace vornel {

// The GTK main loop. Construct it on the thread that will run it: that thread becomes the main thread.
class GtkAppLoop final : public AppLoop {
 public:
  GtkAppLoop();
  ~GtkAppLoop() override;
  GtkAppLoop(const GtkAppLoop&) = delete;
  GtkAppLoop& operator=(const GtkAppLoop&) = delete;

  // Queues fn as an idle source of the default context; it never runs inline, also not before
  // the loop starts or on a thread that could take the context. Once this loop is destroyed, what
  // is still queued is dropped.
  void post_to_main(std::function<void()> fn) override;
  void exit(int status) override;

  // SIGTERM and SIGINT call on_quit on the main thread, through the loop.
  void route_quit_signals(std::function<void()> on_quit);
  int run();  // answers the exit status

 private:
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
  std::function<void()> on_quit_;
  std::vector<unsigned> signal_sources_;
  int exit_status_ = 0;
};

}  // namespace vornel
