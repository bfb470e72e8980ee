// The /proc parsers. The input's parts, cut at the byte 0x01, are a process's stat, status and
// cmdline, then the machine's stat and net/dev.
#include "activity/proc_fs.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vornel::fuzz::split_parts(vornel::fuzz::as_text(data, size), '\x01', 5);
  (void)vornel::parse_proc_stat(parts[0]);
  (void)vornel::parse_rss_bytes(parts[1]);
  (void)vornel::executable_file_name(parts[2]);
  (void)vornel::parse_total_cpu_ticks(parts[3]);
  (void)vornel::parse_net_dev(parts[4]);
  return 0;
}
