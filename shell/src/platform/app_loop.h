#pragma once
#include <functional>

namespace vornel {

// The main thread's event loop: the only thread that may touch windows, web views and replies.
class AppLoop {
 public:
  virtual ~AppLoop() = default;
  // Safe to call from any thread; fn runs on the main thread.
  virtual void post_to_main(std::function<void()> fn) = 0;
  // Ends the program with this status.
  virtual void exit(int status) = 0;
};

}  // namespace vornel
