// The update endpoint's answer: the manifest, its version against ours, its date and its payload.
#include "fuzz_input.h"
#include "main/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = vornel::fuzz::as_text(data, size);
  auto release = vornel::read_manifest(text, "linux-x86_64", "1.7.0");
  if (release && *release) {
    (void)vornel::update_payload(**release);
    (void)vornel::is_openable_download((*release)->download_url, false);
  }
  (void)vornel::compare_versions(text, "1.7.0-rc.1");
  (void)vornel::rfc3339(text);
  return 0;
}
