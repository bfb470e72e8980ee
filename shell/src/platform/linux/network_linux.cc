/*
 * Finds whether a network interface exists by asking for its index; zero means none.
 */
#include "platform/linux/network_linux.h"

#include <net/if.h>

#include <string>

namespace vornel {

bool LinuxNetworkInterfaces::has_interface(std::string_view name) {
  const std::string text(name);
  return ::if_nametoindex(text.c_str()) != 0;
}

}  // namespace vornel
