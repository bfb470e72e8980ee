#pragma once
#include <string_view>

namespace vornel {

class NetworkInterfaces {
 public:
  virtual ~NetworkInterfaces() = default;
  // Whether the system has a network interface of this name. Safe to call from any thread.
  virtual bool has_interface(std::string_view name) = 0;
};

}  // namespace vornel
