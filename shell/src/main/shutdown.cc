/*
 * Gives background work a bounded time to end. Asio's join takes no time limit, so a helper thread
 * joins the pool and signals a promise that can be waited on up to the deadline.
 */
#include "main/shutdown.h"

#include <future>
#include <thread>

#include "main/shell.h"

namespace vornel {

bool shut_down(Shell& shell, std::chrono::milliseconds deadline) {
  shell.shutting_down.store(true);
  shell.platform.processes.cancel_all();
  shell.runtime.stop();
  std::promise<void> joined;
  auto done = joined.get_future();
  std::thread joiner([&shell, &joined] {
    shell.runtime.join();
    joined.set_value();
  });
  if (done.wait_for(deadline) == std::future_status::ready) {
    joiner.join();
    return true;
  }
  joiner.detach();
  return false;
}

}  // namespace vornel
