#pragma once
// A real process under a name of our choosing: a copy of /bin/sleep renamed, started and ended by the test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace vornel::test_support {

// Processes named after games are seen machine-wide: test programs that start them (in any checkout)
// take this lock, so that one run never sees another run's processes.
class GameProcessLock {
 public:
  GameProcessLock() : fd_(::open("/tmp/vornel-game-process-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  GameProcessLock(const GameProcessLock&) = delete;
  GameProcessLock& operator=(const GameProcessLock&) = delete;
  ~GameProcessLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

class SpawnedProcess {
 public:
  SpawnedProcess(const std::filesystem::path& folder, const std::string& file_name) {
    path_ = folder / file_name;
    std::filesystem::copy_file("/bin/sleep", path_, std::filesystem::copy_options::overwrite_existing);
    std::string program = path_.string();
    std::string seconds = "120";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    // posix_spawn returns once the program has replaced the child, so its name is already set.
    EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0) << program;
  }
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;
  ~SpawnedProcess() { stop(); }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path path_;
  pid_t pid_ = 0;
};

}  // namespace vornel::test_support
