// The two bridge paths a page controls, on the thread that handles page messages (the main thread):
// - an emit of a 1 MiB call-state payload to 4,096 listeners, from the page and from the shell,
//   against one serialisation of that payload (and, for the page, one parse of its message too);
// - a 1 MiB message without the token, as a foreign frame would send it, against comparing the
//   token prefix with memcmp, and against the full parse that refusing it once cost.
// Measure in an optimised build (RelWithDebInfo or Release):
//   bridge_bench --benchmark_repetitions=15 --benchmark_report_aggregates_only=true   medians
//   bridge_bench --benchmark_min_time=0.01                                            smoke run
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <cstring>
#include <string>

#include "context/app_context.h"
#include "fixture_assets.h"
#include "main/bridge.h"
#include "main/event_bus.h"
#include "main/shell.h"
#include "median_reporter.h"
#include "platform/fake/fake_platform.h"

namespace {

using vornel::Json;

constexpr std::size_t kPayloadBytes = 1 << 20;
constexpr std::int64_t kListeners = 4096;
constexpr std::string_view kEvent = "overlay://call-state";

// A call with as many participants as fit in 1 MiB of JSON, each shaped like the overlay's records.
const Json& call_state() {
  static const Json state = [] {
    Json participants = Json::array();
    std::size_t bytes = 0;
    for (int i = 0;; ++i) {
      Json p = {{"identity", fmt::format("member-{:06}", i)},
                {"userId", fmt::format("{:024x}", i)},
                {"userName", fmt::format("Participant number {} of the big stage", i)},
                {"avatarUrl", fmt::format("http://127.0.0.1:8787/avatars/{:024x}/{:032x}.webp", i, i * 7919)},
                {"isMuted", i % 3 == 0},
                {"isDeafened", false},
                {"isCameraOn", i % 5 == 0},
                {"isScreenSharing", false}};
      const std::size_t size = p.dump().size() + 1;
      if (bytes + size + 96 > kPayloadBytes) break;
      bytes += size;
      participants.push_back(std::move(p));
    }
    return Json{{"isInCall", true}, {"participants", std::move(participants)}, {"channelName", "Stage"},
                {"callType", "voice"}};
  }();
  return state;
}

struct Bridge {
  vornel::FakePlatform fake;
  vornel::AppContext context = vornel::build_app_context(vornel::fixture_assets()).value();
  asio::thread_pool runtime{1};
  vornel::Shell shell{fake.platform(), context, runtime};
  std::string token = vornel::make_bridge_token().value();

  Bridge() {
    for (std::int64_t id = 1; id <= kListeners; ++id) {
      send(call("plugin:event|listen", Json{{"event", std::string(kEvent)}, {"handler", id}}));
    }
  }
  ~Bridge() { runtime.join(); }

  std::string call(std::string_view cmd, const Json& args) const {
    return vornel::bridge_message_prefix(token) + fmt::format(R"("cmd":{},"args":{}}})", Json(std::string(cmd)).dump(), args.dump());
  }

  bool send(std::string_view message) {
    bool ok = false;
    vornel::handle_page_message(shell, {"main", true}, message, token,
                                [&ok](vornel::Result<Json> r) { ok = r.ok(); });
    return ok;
  }
};

void BM_PageEmitTo4096Listeners(benchmark::State& state) {
  Bridge b;
  const std::string message = b.call("plugin:event|emit", Json{{"event", std::string(kEvent)}, {"payload", call_state()}});
  for (auto _ : state) {
    if (!b.send(message)) state.SkipWithError("emit refused");
    b.fake.deliveries.clear();
  }
  state.counters["message_bytes"] = static_cast<double>(message.size());
}

void BM_ShellEmitTo4096Listeners(benchmark::State& state) {
  Bridge b;
  for (auto _ : state) {
    if (!vornel::emit_event(b.shell, kEvent, call_state()).ok()) state.SkipWithError("emit refused");
    b.fake.deliveries.clear();
  }
  state.counters["payload_bytes"] = static_cast<double>(call_state().dump().size());
}

void BM_SerialiseOnceBaseline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(call_state().dump(-1, ' ', false, Json::error_handler_t::replace));
}

void BM_ParseAndSerialiseOnceBaseline(benchmark::State& state) {
  Bridge b;
  const std::string message = b.call("plugin:event|emit", Json{{"event", std::string(kEvent)}, {"payload", call_state()}});
  for (auto _ : state) {
    const Json value = Json::parse(message);
    benchmark::DoNotOptimize(value["args"]["payload"].dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// What a foreign frame sends: it cannot know the token, so it guesses the shape.
std::string tokenless_message() {
  return R"({"token":"guess","cmd":"greet","args":{"name":")" + std::string(kPayloadBytes, 'a') + "\"}}";
}

void BM_RefuseTokenless1MiB(benchmark::State& state) {
  Bridge b;
  const std::string message = tokenless_message();
  for (auto _ : state) {
    if (b.send(message)) state.SkipWithError("a message without the token was taken");
  }
}

void BM_PrefixMemcmpBaseline(benchmark::State& state) {
  Bridge b;
  const std::string message = tokenless_message();
  const std::string prefix = vornel::bridge_message_prefix(b.token);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(message.data(), prefix.data(), prefix.size()));
    benchmark::ClobberMemory();
  }
}

void BM_ParseTokenless1MiB(benchmark::State& state) {
  const std::string message = tokenless_message();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(message, nullptr, false));
}

BENCHMARK(BM_PageEmitTo4096Listeners)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ShellEmitTo4096Listeners)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SerialiseOnceBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParseAndSerialiseOnceBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RefuseTokenless1MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PrefixMemcmpBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParseTokenless1MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void print_ratio(const MedianReporter& reporter, const char* name, const char* baseline) {
  const double t = reporter.median(name);
  const double base = reporter.median(baseline);
  if (t > 0 && base > 0) fmt::print("{}: {:.3f} us, {:.2f} x {} ({:.3f} us)\n", name, t, t / base, baseline, base);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  fmt::print("payload: {} bytes of JSON, {} listeners; times are medians\n", call_state().dump().size(), kListeners);
  print_ratio(reporter, "BM_PageEmitTo4096Listeners", "BM_ParseAndSerialiseOnceBaseline");
  print_ratio(reporter, "BM_ShellEmitTo4096Listeners", "BM_SerialiseOnceBaseline");
  print_ratio(reporter, "BM_RefuseTokenless1MiB", "BM_PrefixMemcmpBaseline");
  print_ratio(reporter, "BM_ParseTokenless1MiB", "BM_RefuseTokenless1MiB");
  benchmark::Shutdown();
  return 0;
}
