/*
 * Declares the Linux interface lookup, which holds no state between calls.
 */
#pragma once
#include "platform/network.h"

namespace vornel {

class LinuxNetworkInterfaces final : public NetworkInterfaces {
 public:
  bool has_interface(std::string_view name) override;
};

}  // namespace vornel
