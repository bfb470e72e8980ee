/*
 * Tests the figures for processor share, memory and network rates in three ways. A fake process
 * folder and a clock set by hand give exact numbers, plain calls check the arithmetic, and samples
 * of the real system check that a busy child and loopback traffic show up. Processor and network
 * figures are differences between two samples of one monitor, so such a test samples once for a
 * baseline, changes the counters and samples again. The last test asks for the same record through
 * the command dispatcher.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "activity/resource_monitor.h"
#include "fake_proc.h"
#include "main/dispatcher.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using namespace std::chrono_literals;
using test_support::FakeProc;

constexpr int kSelf = 100;

class FakeSnapshot : public ::testing::Test {
 protected:
  FakeSnapshot()
      : proc_(std::filesystem::temp_directory_path() /
              ("vornel-proc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  // The clock reads now_ at the time of each call, so a test moves time by changing that field
  // between samples. The monitor must not outlive the fixture.
  ResourceMonitor monitor(unsigned cpus) {
    return ResourceMonitor(MonitorSource{proc_.root(), kSelf, cpus, [this] { return now_; }});
  }

  // The client (100) with a child (200) that has a child of its own (300), beside a stranger (400).
  void first_snapshot() {
    proc_.set_total_ticks(600, 400);
    // The name holds a space and parentheses, as a process name may, so reading the entry cannot
    // rely on simple splitting.
    proc_.set_process(kSelf, 1, 50, 1024, "vornel (main)");
    proc_.set_process(200, kSelf, 10, 2048);
    proc_.set_process(300, 200, 0, 4096);
    proc_.set_process(400, 1, 0, 8192);
    proc_.set_interfaces({{"lo", 1000, 500}, {"eth0", 5000, 7000}});
  }

  FakeProc proc_;
  // Starts well above zero so that a test can also move it back.
  Clock::time_point now_ = Clock::time_point(1000s);
};

// With nothing to compare against, the shares and rates are 0, while memory is already real.
TEST_F(FakeSnapshot, FirstSampleIsARecordOverOneSecond) {
  first_snapshot();
  auto m = monitor(4);
  auto stats = m.sample();
  ASSERT_TRUE(stats.ok()) << stats.error();
  EXPECT_EQ(stats->cpu_percent, 0.0f);
  EXPECT_EQ(stats->app_memory_mb, 3u);  // 1 MiB + 2 MiB; the grandchild and the stranger do not count
  EXPECT_EQ(stats->net_rx_kbps, 0.0);
  EXPECT_EQ(stats->net_tx_kbps, 0.0);
  EXPECT_EQ(to_json(*stats).dump(), R"({"cpu_percent":0.0,"app_memory_mb":3,"net_rx_kbps":0.0,"net_tx_kbps":0.0})");
}

TEST_F(FakeSnapshot, CountsTheProcessAndItsDirectChildrenOverTheWholeMachine) {
  first_snapshot();
  auto m = monitor(4);
  ASSERT_TRUE(m.sample().ok());

  // 400 ticks over 4 CPUs: one CPU had 100. The client used 20 of them, its child 30.
  proc_.set_total_ticks(800, 600);
  proc_.set_process(kSelf, 1, 70, 1024, "vornel (main)");
  proc_.set_process(200, kSelf, 40, 2048);
  proc_.set_process(300, 200, 100, 4096);
  proc_.set_process(400, 1, 100, 8192);
  // lo gains 2 KiB in and 1 KiB out, eth0's receive counter went backwards, wg0 appeared later.
  proc_.set_interfaces({{"lo", 1000 + 2048, 500 + 1024}, {"eth0", 100, 7000 + 1024}, {"wg0", 1 << 30, 1 << 30}});
  now_ += 2s;
  auto stats = m.sample();
  ASSERT_TRUE(stats.ok()) << stats.error();
  // The client and its child used 50 of the machine's 400 ticks, which is 12.5 percent. Received:
  // 2048 bytes over 2 s make 1 KiB per second; eth0 went backwards and wg0 has no earlier value,
  // so both add nothing. Sent: 1024 from each of lo and eth0 over 2 s, again 1.
  EXPECT_FLOAT_EQ(stats->cpu_percent, 12.5f);
  EXPECT_DOUBLE_EQ(stats->net_rx_kbps, 1.0);
  EXPECT_DOUBLE_EQ(stats->net_tx_kbps, 1.0);

  // eth0 counts again from its new value; under 1 ms apart divides by 1 ms.
  proc_.set_interfaces({{"lo", 3048, 1524}, {"eth0", 100 + 1024, 8024}});
  now_ += 300us;
  stats = m.sample();
  ASSERT_TRUE(stats.ok());
  // 1024 bytes over the smallest interval of 0.001 s make 1000 KiB per second.
  EXPECT_DOUBLE_EQ(stats->net_rx_kbps, 1000.0);
  EXPECT_DOUBLE_EQ(stats->net_tx_kbps, 0.0);
  // The tick total has not moved since the last sample, and the answer is 0, not a division by
  // zero.
  EXPECT_EQ(stats->cpu_percent, 0.0f);

  now_ -= 5s;  // a clock that seems to go back is read as no time at all
  proc_.set_interfaces({{"lo", 3048 + 1024, 1524}, {"eth0", 1124, 8024}});
  stats = m.sample();
  ASSERT_TRUE(stats.ok());
  EXPECT_DOUBLE_EQ(stats->net_rx_kbps, 1000.0);
}

TEST_F(FakeSnapshot, OneOrNoReportedCpuDividesByOne) {
  for (unsigned cpus : {0u, 1u}) {
    // Puts the counters back for the second round, which has a monitor of its own.
    first_snapshot();
    auto m = monitor(cpus);
    ASSERT_TRUE(m.sample().ok());
    proc_.set_total_ticks(700, 400);  // 100 ticks, all on the one CPU
    proc_.set_process(kSelf, 1, 75, 1024);
    proc_.set_process(200, kSelf, 20, 2048);
    // The client used 25 ticks and its child 10 out of 100, so 35 percent; a reported count of 0
    // gives the same as 1.
    auto stats = m.sample();
    ASSERT_TRUE(stats.ok());
    EXPECT_FLOAT_EQ(stats->cpu_percent, 35.0f) << cpus;
  }
}

// Sizes are added before rounding: 1023 + 1 KiB make 1 MiB, though neither part does alone. The
// last case is 4 GiB and 1 MiB, whose byte count does not fit in 32 bits.
TEST_F(FakeSnapshot, MemoryIsRoundedDownToWholeMebibytes) {
  struct Case {
    std::uint64_t self_kib;
    std::uint64_t child_kib;
    std::uint64_t mib;
  };
  const Case cases[] = {{1023, 0, 0}, {1024, 0, 1}, {1023, 1, 1}, {2047, 0, 1}, {0, 0, 0}, {4 << 20, 1024, 4097}};
  for (const auto& c : cases) {
    first_snapshot();
    proc_.set_process(kSelf, 1, 0, c.self_kib);
    proc_.set_process(200, kSelf, 0, c.child_kib);
    auto stats = monitor(4).sample();
    ASSERT_TRUE(stats.ok());
    EXPECT_EQ(stats->app_memory_mb, c.mib) << c.self_kib << " + " << c.child_kib;
  }
}

// The child's 40 ticks of 400 make 10 percent, and its 2 MiB are the whole memory figure. A
// missing own entry is not an error.
TEST_F(FakeSnapshot, WithoutItsOwnEntryOnlyTheChildrenCount) {
  first_snapshot();
  proc_.remove_process(kSelf);
  auto m = monitor(4);
  ASSERT_TRUE(m.sample().ok());
  proc_.set_total_ticks(800, 600);
  proc_.set_process(200, kSelf, 50, 2048);
  auto stats = m.sample();
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->app_memory_mb, 2u);
  EXPECT_FLOAT_EQ(stats->cpu_percent, 10.0f);
}

TEST_F(FakeSnapshot, WhereTheKernelListsChildrenOnlyThoseAreRead) {
  first_snapshot();
  // Children started by two threads; an empty list is a thread without children, not a missing one.
  proc_.set_children(kSelf, kSelf, {});
  proc_.set_children(kSelf, kSelf + 1, {200});
  // A gigabyte, so that counting this process by mistake could not go unnoticed.
  proc_.set_process(201, kSelf, 0, 1 << 20);
  auto m = monitor(4);
  auto stats = m.sample();
  ASSERT_TRUE(stats.ok()) << stats.error();
  EXPECT_EQ(stats->app_memory_mb, 3u);  // 201 is not in the kernel's list, so the table was not walked

  proc_.set_children(kSelf, kSelf + 1, {200, 201});
  proc_.set_total_ticks(800, 600);
  proc_.set_process(200, kSelf, 50, 2048);
  proc_.set_process(201, kSelf, 40, 1024);
  stats = m.sample();
  ASSERT_TRUE(stats.ok()) << stats.error();
  // 1 + 2 + 1 MiB: memory of a new child counts at once, unlike its processor time.
  EXPECT_EQ(stats->app_memory_mb, 4u);
  EXPECT_FLOAT_EQ(stats->cpu_percent, 10.0f);  // 201 is new: it counts from its next sample
}

TEST_F(FakeSnapshot, AFailedSampleReportsItselfAndTheNextOneTriesAgain) {
  // Nothing has been written to the fake folder yet, so the first sample has nothing to read.
  auto m = monitor(4);
  auto stats = m.sample();
  ASSERT_FALSE(stats.ok());
  EXPECT_THAT(stats.error(), ::testing::HasSubstr("Failed to read"));

  first_snapshot();
  ASSERT_TRUE(m.sample().ok());
  proc_.remove_interfaces();
  now_ += 1s;
  stats = m.sample();
  ASSERT_FALSE(stats.ok());
  EXPECT_THAT(stats.error(), ::testing::HasSubstr("net/dev"));

  // The failed sample left the earlier counters and time in place.
  proc_.set_interfaces({{"lo", 1000 + 4096, 500}, {"eth0", 5000, 7000}});
  now_ += 1s;
  stats = m.sample();
  ASSERT_TRUE(stats.ok()) << stats.error();
  // 4096 bytes over the 2 s since the last good sample make 2 KiB per second. Had the failed one
  // stored its time, the result would be 4.
  EXPECT_DOUBLE_EQ(stats->net_rx_kbps, 2.0);
}

TEST(ResourceArithmetic, SumsOnlyTheProcessAndItsDirectChildren) {
  const std::vector<ProcessUsage> table = {
      {kSelf, 1, 1.5f, 100}, {200, kSelf, 2.0f, 20}, {201, kSelf, 0.25f, 3}, {300, 200, 50.0f, 1000}, {400, 1, 9.0f, 9}};
  // Process 300 is a grandchild and 400 is unrelated, so the sums are 1.5 + 2 + 0.25 and 100 + 20
  // + 3.
  const OwnUsage usage = own_usage(kSelf, table);
  EXPECT_FLOAT_EQ(usage.cpu_percent, 3.75f);
  EXPECT_EQ(usage.rss_bytes, 123u);

  const std::vector<InterfaceCounters> before = {{"lo", 10, 10}, {"eth0", 100, 100}};
  const std::vector<InterfaceCounters> after = {{"eth0", 50, 150}, {"lo", 30, 10}, {"new0", 999, 999}};
  // Interfaces are matched by name, not by position. Received: 20 from lo, and nothing from eth0,
  // which fell from 100 to 50. Sent: 50 from eth0. The new interface adds nothing either way.
  EXPECT_EQ(bytes_since(before, after, true), 20u);
  EXPECT_EQ(bytes_since(before, after, false), 50u);

  const auto t = Clock::time_point(5s);
  // No earlier time counts as one second, and anything under a millisecond, including a negative
  // span, as one millisecond.
  EXPECT_EQ(elapsed_seconds(std::nullopt, t), 1.0);
  EXPECT_EQ(elapsed_seconds(t, t), 0.001);
  EXPECT_EQ(elapsed_seconds(t, t + 999us), 0.001);
  EXPECT_DOUBLE_EQ(elapsed_seconds(t, t + 2s + 500ms), 2.5);
  EXPECT_EQ(elapsed_seconds(t + 1s, t), 0.001);

  // The single-precision share prints as 0.1, without the extra digits that widening it to double
  // would show.
  EXPECT_EQ(to_json(ResourceStats{0.1f, 1048575u >> 20, 0.5, 1.0 / 3}).dump(),
            R"({"cpu_percent":0.1,"app_memory_mb":0,"net_rx_kbps":0.5,"net_tx_kbps":0.3333333333333333})");
}

// Real samples of this test process.

void burn_cpu_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  // volatile keeps the compiler from dropping a loop whose result is not used.
  volatile std::uint64_t x = 0;
  while (std::chrono::steady_clock::now() < end) x = x + 1;
}

TEST(LiveSample, ACpuBurningChildWithMemoryCounts) {
  ResourceMonitor monitor(system_monitor_source());
  auto before = monitor.sample();
  ASSERT_TRUE(before.ok()) << before.error();

  // The child writes one byte once its memory is filled, so the parent does not sample too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr std::size_t kBytes = 64u << 20;
    auto* block = static_cast<char*>(std::malloc(kBytes));
    // Memory counts as resident once it is written to; the allocation alone would barely show.
    std::memset(block, 1, kBytes);
    (void)!::write(ready[1], "r", 1);
    burn_cpu_for(10s);
    // Ends the child without running the exit handlers and static destructors copied from the test
    // program.
    std::_Exit(block[kBytes - 1] == 1 ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // Records the child's counters for the first time; its processor time counts from the sample
  // after this one.
  ASSERT_TRUE(monitor.sample().ok());
  // The child would have a whole CPU to itself on a quiet machine; on a busy one it gets its share
  // later, so each sample (the time since the one before) is taken until it shows, for a while.
  const unsigned cpus = std::max(1u, system_monitor_source().logical_cpus);
  // A quarter of one CPU as a share of the whole machine: 6.25 percent with 4 CPUs.
  const float busy = 25.0f / static_cast<float>(cpus);
  // Shorter than the child's ten seconds of work, so it is still busy while the samples are taken.
  const auto give_up = std::chrono::steady_clock::now() + 8s;
  Result<ResourceStats> during = fail("no sample");
  do {
    std::this_thread::sleep_for(600ms);
    during = monitor.sample();
  } while (during.ok() && during->cpu_percent <= busy && std::chrono::steady_clock::now() < give_up);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);

  ASSERT_TRUE(during.ok()) << during.error();
  EXPECT_GT(during->cpu_percent, busy);
  EXPECT_LE(during->cpu_percent, 100.0f);
  // The child holds 64 MiB; the bound leaves 4 MiB for changes elsewhere.
  EXPECT_GE(during->app_memory_mb, before->app_memory_mb + 60);
}

TEST(LiveSample, LoopbackTrafficShowsInBothRates) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  // The address was bound with port 0, so the system chose one, and it is read back here for the
  // sender.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  constexpr std::size_t kBytes = 8u << 20;
  std::size_t received = 0;
  std::thread reader([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    std::vector<char> buffer(1 << 16);
    ssize_t n;
    while ((n = ::read(peer, buffer.data(), buffer.size())) > 0) received += static_cast<std::size_t>(n);
    ::close(peer);
  });
  const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  ResourceMonitor monitor(system_monitor_source());
  ASSERT_TRUE(monitor.sample().ok());
  // Taken before the second sample, which begins the measured interval, so the wall time covers
  // all of it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(monitor.sample().ok());
  const std::vector<char> block(kBytes, 'x');
  std::size_t sent = 0;
  while (sent < kBytes) {
    // A write may take just part of the data, so the loop goes on from where the last one stopped.
    const ssize_t n = ::write(sender, block.data() + sent, kBytes - sent);
    ASSERT_GT(n, 0);
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(sender, SHUT_WR);
  // Once the sending side is shut down, the reader meets the end of the stream and stops. Joining
  // first means that all bytes have passed before the sample, and that the count can be read
  // without a lock.
  reader.join();
  auto stats = monitor.sample();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(sender);
  ::close(listener);

  ASSERT_EQ(received, kBytes);
  ASSERT_TRUE(stats.ok()) << stats.error();
  // The interval between the samples is no longer than the wall time around them.
  const double floor_kbps = static_cast<double>(kBytes) / wall / 1024.0;
  // Over loopback the same bytes count as received and as sent. Other traffic can just add to the
  // rates, so a lower bound is enough: 8 MiB in half a second would give 16384.
  EXPECT_GE(stats->net_rx_kbps, floor_kbps);
  EXPECT_GE(stats->net_tx_kbps, floor_kbps);
}

class ResourceStatsCommand : public ShellTest {};

TEST_F(ResourceStatsCommand, AnswersFromThePoolWithTheRecord) {
  for (int i = 0; i < 2; ++i) {
    bool answered = false;
    ASSERT_TRUE(dispatch_command(*shell_, "get_resource_stats", Json(nullptr), [&](Result<Json> r) {
      answered = true;
      ASSERT_TRUE(r.ok()) << r.error();
      std::vector<std::string> keys;
      for (const auto& [key, value] : r->items()) keys.push_back(key);
      EXPECT_THAT(keys, ::testing::ElementsAre("cpu_percent", "app_memory_mb", "net_rx_kbps", "net_tx_kbps"));
      EXPECT_GT((*r)["app_memory_mb"].get<std::uint64_t>(), 0u);
    }));
    // The reply is not given during the dispatch; it arrives when the posted task is run on the
    // next line, so the callback's references to locals are still valid.
    EXPECT_FALSE(answered);
    EXPECT_EQ(fake_.run_posted(1, std::chrono::seconds(10)), 1u);
    EXPECT_TRUE(answered);
  }
}

}  // namespace
}  // namespace vornel
