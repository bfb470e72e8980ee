/*
 * Runs real child processes through PosixProcessRunner and checks what comes back: exit codes,
 * decoded output, fed input, deadlines, cancelling and detached starts. Most scripts go through
 * the sh helper; tests that need files from a child use a ScratchFolder, and effects that happen
 * in another process are polled for with a limit. The last tests cover the text functions for
 * decoding, trimming and naming system errors, whose results the runner tests also rely on.
 */
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/linux/process_posix.h"

namespace vornel {
namespace {

using namespace std::chrono_literals;

// The deadline is generous by default, so that a slow machine does not fail tests that are not
// about time.
Result<ProcessOutput> sh(const std::string& script, std::chrono::milliseconds deadline = 30s) {
  return PosixProcessRunner().run("sh", {"-c", script}, deadline);
}

// Bounded polling for what another process or thread does.
template <class Condition>
bool eventually(Condition condition) {
  // A thousand waits of 10 ms bound this to about ten seconds. The check after the loop covers the
  // last wait.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// A file that cannot be opened gives empty text, which a caller can take as "not written yet".
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Signal 0 sends nothing and just tests for the process. A killed child that has not been waited
// for still exists, so this also requires that it was reaped.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A folder named after the process and the running test, so that tests running side by side do not
// share one. It must be created inside a test body, where the current test's name is known.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("vornel-runner-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // Leftovers of an earlier process with the same number are cleared, so a stale file cannot
    // satisfy a wait.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path tool(const std::string& name, const std::string& script) const {
    const auto file = path_ / name;
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
  }

 private:
  std::filesystem::path path_;
};

TEST(ProcessRunner, ReportsExitCodeAndBothStreams) {
  auto r = sh("printf out; printf err >&2; exit 3");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->stdout_text, "out");
  EXPECT_EQ(r->stderr_text, "err");
}

// Death by a signal is still a successful run as far as the Result goes; just the exit code is
// absent.
TEST(ProcessRunner, ASignalLeavesNoExitCode) {
  auto r = sh("kill -KILL $$");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->exit_code, std::nullopt);
}

TEST(ProcessRunner, DrainsBothPipesTogether) {
  // A megabyte on standard error first: a reader that waited on standard output alone would hang.
  auto r = sh("head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->stderr_text, std::string(1 << 20, 'e'));
  EXPECT_EQ(r->stdout_text, std::string(1 << 20, 'o'));
}

// cat ends at once on an empty input. If the child had inherited an open one, cat would wait there
// until the deadline.
TEST(ProcessRunner, StandardInputIsEmpty) {
  auto r = sh("cat; echo done");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->stdout_text, "done\n");
}

TEST(ProcessRunner, StandardInputCarriesTheGivenBytesWhileBothStreamsAreRead) {
  // cat echoes a megabyte while more is still to come: feeding and reading must go on together.
  std::string input(1 << 20, 'i');
  // The stray byte 0xff goes through cat unchanged and turns into U+FFFD when the output is
  // decoded, so input is passed as bytes, not as checked text.
  input += "\xff end";
  auto r = PosixProcessRunner().run("sh", {"-c", "cat; echo done >&2"}, 30s, input);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->stdout_text, std::string(1 << 20, 'i') + "\uFFFD end");
  EXPECT_EQ(r->stderr_text, "done\n");
}

TEST(ProcessRunner, AChildThatReadsNoInputEndsNormally) {
  // What it leaves unread costs the caller no SIGPIPE.
  auto r = PosixProcessRunner().run("sh", {"-c", "exec 0<&-; echo gone"}, 30s, std::string(4 << 20, 'x'));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->stdout_text, "gone\n");
}

TEST(ProcessRunner, AMissingProgramIsAStartFailure) {
  auto r = PosixProcessRunner().run("vornel-no-such-program", {}, 30s);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

// The byte 0xff is replaced by itself, while 0xe2 0x82 is one unfinished character and gets one
// mark: three bad bytes, two marks.
TEST(ProcessRunner, DecodesOutputLossily) {
  auto r = sh("printf 'ok\\377\\342\\202x'");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->stdout_text, "ok\uFFFD\uFFFDx");
}

// A signal mask passes through fork and exec, so the child would inherit it from the calling
// thread. The blocking is done in a worker to leave the test's own thread as it was.
TEST(ProcessRunner, AChildOfAThreadThatBlocksSignalsStartsWithNoneBlocked) {
  std::optional<Result<ProcessOutput>> r;
  std::thread worker([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    r.emplace(sh("grep SigBlk /proc/self/status"));
  });
  worker.join();
  ASSERT_TRUE(r && r->ok());
  // The mask is read by grep, a child of the shell, which inherits what the shell was started
  // with.
  EXPECT_EQ((*r)->stdout_text, "SigBlk:\t0000000000000000\n");
}

TEST(ProcessRunner, ReadsStopAtTheChildsEndThoughAGrandchildKeepsThePipes) {
  ScratchFolder scratch;
  const auto pid_file = scratch.path() / "grandchild";
  // The grandchild holds both pipes for ten minutes; waiting for their end would hit the deadline.
  auto r = sh("sleep 600 & echo $! > " + pid_file.string() + "; echo done; echo gone >&2", 20s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->stdout_text, "done\n");
  EXPECT_EQ(r->stderr_text, "gone\n");
  ::kill(std::stoi(read_text(pid_file)), SIGKILL);
}

TEST(ProcessRunner, AChildPastItsDeadlineIsKilledWithAPlainError) {
  ScratchFolder scratch;
  const auto pid_file = scratch.path() / "pid";
  // exec keeps the shell's process number for sleep, so the number in the file is that of the
  // process to be killed.
  auto r = sh("echo $$ > " + pid_file.string() + "; exec sleep 600", 300ms);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "sh did not end within 300 ms and was stopped");
  // On a slow machine the child may have been killed before it wrote its number.
  if (const std::string pid = read_text(pid_file); !pid.empty()) {
    EXPECT_TRUE(eventually([&] { return process_gone(std::stoi(pid)); }));
  }
}

// Output never pauses here, so a deadline looked at just when the pipes are quiet would be missed.
TEST(ProcessRunner, AFloodingChildStillMeetsItsDeadline) {
  auto r = sh("exec yes", 300ms);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "sh did not end within 300 ms and was stopped");
}

TEST(ProcessRunner, CancelEndsEveryWaitAndRefusesNewRuns) {
  ScratchFolder scratch;
  const auto pid_file = scratch.path() / "pid";
  PosixProcessRunner runner;
  std::optional<Result<ProcessOutput>> waiting;
  std::thread worker([&] {
    // The number is written under another name and then moved into place, so once the file exists
    // it is complete.
    waiting.emplace(runner.run("sh", {"-c", "echo $$ > " + pid_file.string() + ".new; mv " + pid_file.string() +
                                                ".new " + pid_file.string() + "; exec sleep 600"},
                               600s));
  });
  // Cancelling before the child runs would test the refusal of a new run instead of the end of a
  // waiting one.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pid_file); }));
  runner.cancel_all();
  worker.join();
  ASSERT_TRUE(waiting && !waiting->ok());
  EXPECT_EQ(waiting->error(), "sh was still running when the program quit and was stopped");
  const pid_t pid = std::stoi(read_text(pid_file));
  EXPECT_TRUE(eventually([pid] { return process_gone(pid); }));
  EXPECT_EQ(runner.run("sh", {"-c", "true"}, 30s).error(), "the program is quitting");
}

TEST(ProcessRunner, ToolsComeFromTheFoldersNeverFromThePath) {
  ScratchFolder scratch;
  scratch.tool("sh", "echo planted");
  // Copied into a string because setenv may invalidate the pointer that getenv gave.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", scratch.path().c_str(), 1);
  PosixProcessRunner system_runner;
  auto r = system_runner.run("sh", {"-c", "echo real"}, 30s);
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->stdout_text, "real\n");

  // Given folders take the place of the system ones: the planted sh is found, and ls is not,
  // though the system has one. Names with a path in them are refused, even a full path into the
  // given folder.
  PosixProcessRunner fake_runner({scratch.path()});
  EXPECT_EQ(fake_runner.find_tool("sh").value(), scratch.path() / "sh");
  EXPECT_EQ(fake_runner.run("sh", {}, 30s)->stdout_text, "planted\n");
  EXPECT_EQ(fake_runner.find_tool("ls").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(fake_runner.find_tool("../sh").error(), "../sh is not a tool name");
  EXPECT_EQ(fake_runner.find_tool(scratch.path() / "sh").error(), (scratch.path() / "sh").string() + " is not a tool name");
}

TEST(ProcessRunner, DetachedChildrenStartWithDefaultSignals) {
  ScratchFolder scratch;
  const auto report = scratch.path() / "signals";
  const auto done = scratch.path() / "done";
  // An ignored signal stays ignored across exec, unlike one with a handler, so the child would
  // inherit this if it were not reset.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGUSR1, &ignore, &previous);
  std::optional<Result<void>> started;
  std::thread worker([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    // The second file is made after grep has ended, so waiting for it means the report is
    // complete.
    started.emplace(PosixProcessRunner().spawn_detached(
        "sh", {"-c", "grep -E 'SigBlk|SigIgn' /proc/self/status > " + report.string() + "; touch " + done.string()}));
  });
  worker.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_TRUE(started && started->ok()) << started->error();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(done); }));
  // The C library keeps two real-time signals of its own; every signal a program can set is checked.
  const std::string text = read_text(report);
  unsigned long long blocked = 0;
  unsigned long long ignored = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2) << text;
  EXPECT_EQ(blocked, 0u);
  // Signal n is bit n - 1 in these masks; where SIGUSR1 is 10, that is 0x200. The next check
  // covers signals 1 to 31.
  EXPECT_EQ(ignored & (1ull << (SIGUSR1 - 1)), 0u) << text;
  EXPECT_EQ(ignored & ((1ull << 31) - 1), 0u) << text;
}

// An unfinished but valid start counts as one part: e2 82 gives one mark. Bytes that cannot follow
// their lead start a new part: ed allows no a0 after it, so the surrogate gives three marks, and
// f4 90 lies above U+10FFFF and gives four.
TEST(Utf8Text, LossyDecodingReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\u00e9"},
      {"\xc3", "\uFFFD"},
      {"\xe2\x82", "\uFFFD"},
      {"\xe2\x82\xac", "\u20ac"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate is never valid
      {"\xc0\xaf", "\uFFFD\uFFFD"},
      {"\xf0\x9f\x98\x80!", "\U0001F600!"},
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\x80z", "\uFFFDz"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
}

// The ideographic, no-break and line separator characters count as white space; U+FEFF and U+200B
// do not. A broken last byte is kept and stops the trimming from the end.
TEST(Utf8Text, TrimsTheUnicodeWhiteSpaceSet) {
  EXPECT_EQ(trim_whitespace("\u3000\u00a0 \t x y \u2029\u0085\r\n"), "x y");
  EXPECT_EQ(trim_whitespace("\ufeffx\ufeff"), "\ufeffx\ufeff");
  EXPECT_EQ(trim_whitespace(" \u200b "), "\u200b");
  EXPECT_EQ(trim_whitespace("\u2000\u200a"), "");
  EXPECT_EQ(trim_trailing_whitespace(" a \xc3"), " a \xc3");
}

TEST(Utf8Text, OsErrorsKeepTheirNumber) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vornel
