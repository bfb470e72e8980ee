#pragma once
// The socket through which a later launch hands its command line to the instance already running.
#include <functional>
#include <string>

#include "base/result.h"

namespace vornel {

enum class Forwarded {
  kDelivered,
  kNoInstance,
  // Something listens at the socket but runs as another user: nothing was sent to it.
  kUntrusted,
};

class SingleInstancePort {
 public:
  virtual ~SingleInstancePort() = default;
  virtual Result<Forwarded> forward(const std::string& message) = 0;
  // Owns the socket from now on. on_message runs on the listener's own thread, once per message
  // of a peer that runs as this user.
  virtual Result<void> listen(std::function<void(std::string)> on_message) = 0;
  // Ends the listener and removes the socket; safe to call more than once.
  virtual void stop() = 0;
};

}  // namespace vornel
