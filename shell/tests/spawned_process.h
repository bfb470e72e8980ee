#pragma once
// A real process under a name of our choosing: a copy of /bin/sleep renamed, started and ended by the test.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace vornel::test_support {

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
