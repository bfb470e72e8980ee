// The desktop settings file: any text, of which only the two boolean keys count.
#include <cstdio>

#include "fuzz_input.h"
#include "main/desktop_settings.h"
#include "main/shell.h"

// The reader logs what it loaded on every call; libFuzzer reports on standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return std::freopen("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vornel::ShellFlags flags;
  vornel::apply_desktop_settings_text(flags, vornel::fuzz::as_text(data, size));
  return 0;
}
