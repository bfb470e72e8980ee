#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/linux/process_posix.h"

namespace vornel {
namespace {

Result<ProcessOutput> sh(const std::string& script) { return PosixProcessRunner().run("sh", {"-c", script}); }

TEST(ProcessRunner, ReportsExitCodeAndBothStreams) {
  auto r = sh("printf out; printf err >&2; exit 3");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->stdout_text, "out");
  EXPECT_EQ(r->stderr_text, "err");
}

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

TEST(ProcessRunner, StandardInputIsEmpty) {
  auto r = sh("cat; echo done");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->stdout_text, "done\n");
}

TEST(ProcessRunner, AMissingProgramIsAStartFailure) {
  auto r = PosixProcessRunner().run("vornel-no-such-program", {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(ProcessRunner, DecodesOutputLossily) {
  auto r = sh("printf 'ok\\377\\342\\202x'");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->stdout_text, "ok\uFFFD\uFFFDx");
}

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
  EXPECT_EQ((*r)->stdout_text, "SigBlk:\t0000000000000000\n");
}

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
