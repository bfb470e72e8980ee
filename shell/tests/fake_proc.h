/*
 * Writes small text files in the layout of /proc, so that readers can be pointed at chosen
 * processes, CPU ticks and network counters. Each setter replaces whole files from its arguments,
 * so a test lets time pass by calling it again with larger numbers. The root is wiped both when
 * the object is made and when it goes away, so it must be a folder that holds nothing else.
 */
#pragma once
// A folder shaped like /proc, holding only what the activity readers look at.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

namespace vornel::test_support {

class FakeProc {
 public:
  explicit FakeProc(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "net");
  }
  ~FakeProc() { std::filesystem::remove_all(root_); }

  const std::filesystem::path& root() const { return root_; }

  void set_total_ticks(std::uint64_t user, std::uint64_t idle) {
    // The last two columns of the total line are guest time, which the kernel already counts in
    // the earlier columns. With user 100 and idle 300 the total is 400; a reader that adds every
    // column gets 414.
    write(root_ / "stat", fmt::format("cpu  {} 0 0 {} 0 0 0 0 7 7\ncpu0 {} 0 0 {} 0 0 0 0 0 0\nintr 1 2\n", user, idle,
                                      user, idle));
  }

  // The name goes in parentheses as the kernel writes it; utime and stime split the ticks.
  void set_process(int pid, int ppid, std::uint64_t ticks, std::uint64_t rss_kib, const std::string& name = "proc") {
    const auto dir = root_ / std::to_string(pid);
    std::filesystem::create_directories(dir);
    write(dir / "comm", name + "\n");
    // The second part is rounded down and the first takes the rest, so the sum is exact: 10 ticks
    // become 7 and 3.
    write(dir / "stat", fmt::format("{} ({}) S {} {} {} 0 -1 4194304 10 0 0 0 {} {} 0 0 20 0 1 0 100 1000 50\n", pid,
                                    name, ppid, pid, pid, ticks - ticks / 3, ticks / 3));
    write(dir / "status", fmt::format("Name:\t{}\nState:\tS (sleeping)\nPPid:\t{}\nVmRSS:\t{:>8} kB\nThreads:\t1\n",
                                      name, ppid, rss_kib));
  }

  // Leaves `stat` and `status` alone. It shares `comm` with set_process, so whichever runs last
  // decides that name. `cmdline` is written as given, so the caller supplies the NUL bytes that
  // separate arguments.
  void set_name(int pid, const std::string& comm, const std::string& cmdline) {
    const auto dir = root_ / std::to_string(pid);
    std::filesystem::create_directories(dir);
    write(dir / "comm", comm + "\n");
    write(dir / "cmdline", cmdline);
  }

  // The kernel's list of the children a thread started, as /proc/<pid>/task/<tid>/children holds it.
  void set_children(int pid, int tid, const std::vector<int>& children) {
    const auto dir = root_ / std::to_string(pid) / "task" / std::to_string(tid);
    std::filesystem::create_directories(dir);
    std::string text;
    // Each id is followed by a space, the last one too; no children gives an empty file.
    for (int child : children) text += fmt::format("{} ", child);
    write(dir / "children", text);
  }

  void remove_process(int pid) { std::filesystem::remove_all(root_ / std::to_string(pid)); }

  struct Interface {
    std::string name;
    std::uint64_t rx;
    std::uint64_t tx;
  };

  void set_interfaces(const std::vector<Interface>& interfaces) {
    std::string text =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n";
    for (const auto& i : interfaces) {
      // Received bytes are the first column after the colon and sent bytes the ninth. The other
      // non-zero values are packet counts, which show up if a reader picks the wrong column.
      text += fmt::format("{:>6}: {} 10 0 0 0 0 0 0 {} 12 0 0 0 0 0 0\n", i.name, i.rx, i.tx);
    }
    write(root_ / "net" / "dev", text);
  }

  // Takes the file away altogether, whereas an empty list in set_interfaces leaves the two header
  // lines.
  void remove_interfaces() { std::filesystem::remove(root_ / "net" / "dev"); }

 private:
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  std::filesystem::path root_;
};

}  // namespace vornel::test_support
