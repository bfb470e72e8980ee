// The file helpers on their own: POSIX only, no GTK.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/random.h"
#include "read_file.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link reports its own mode and not its target's. A path that cannot be examined
// gives 0, which matches none of the modes expected here.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class FilesTest : public ::testing::Test {
 protected:
  // The process id and test name keep tests that run at the same time apart. Clearing first
  // removes what an aborted run with the same id may have left.
  FilesTest()
      : dir_(fs::temp_directory_path() / ("vornel-files-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~FilesTest() override { fs::remove_all(dir_); }

  // Everything in the folder but the named file: a temporary file left behind shows here.
  std::vector<std::string> others(const fs::path& keep) const {
    std::vector<std::string> names;
    // Looks at the folder's direct entries only, not inside subfolders.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path() != keep) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
};

TEST_F(FilesTest, ReplacesTheWholeFileWithTheModeAskedAndLeavesNothingElse) {
  const auto path = dir_ / "settings.json";
  // The old text is longer than the new one, so writing over it without cutting it off would leave
  // a tail. The wide mode set next shows that the mode asked for is applied, not the old one kept.
  std::ofstream(path) << "an older and much longer text";
  ::chmod(path.c_str(), 0666);
  ASSERT_TRUE(replace_file_durably(path, "new", 0644).ok());
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(mode_of(path), 0644u);
  // Empty text is valid content and leaves a file of zero bytes. This call also narrows the mode
  // from 0644 to 0600.
  ASSERT_TRUE(replace_file_durably(path, "", 0600).ok());
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_THAT(others(path), ::testing::IsEmpty());
}

TEST_F(FilesTest, ALinkAtThePathIsReplacedNeverWrittenThrough) {
  const auto target = dir_ / "target";
  std::ofstream(target) << "keep";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
  };
  // Each kind betrays writing in place differently: through the symbolic or hard link it would
  // change `target`, and through the dangling link it would create `nowhere`.
  const Case cases[] = {
      {"symbolic link", [&](const fs::path& at) { fs::create_symlink(target, at); }},
      {"dangling symbolic link", [&](const fs::path& at) { fs::create_symlink(dir_ / "nowhere", at); }},
      {"hard link", [&](const fs::path& at) { fs::create_hard_link(target, at); }},
  };
  for (const auto& c : cases) {
    const auto path = dir_ / "file";
    // Removes the name left by the previous row, since links cannot be created over an existing
    // one. For a symbolic link, this removes the link and not its target.
    fs::remove(path);
    c.plant(path);
    ASSERT_TRUE(replace_file_durably(path, "mine", 0600).ok()) << c.what;
    // symlink_status does not follow links; a following check would also accept a link to a
    // regular file.
    EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular) << c.what;
    EXPECT_EQ(read_file(path), "mine") << c.what;
    EXPECT_EQ(read_file(target), "keep") << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "nowhere")) << c.what;
  }
}

TEST_F(FilesTest, WriterErrorsNameTheStepAndTheOsReason) {
  const auto folder_in_the_way = dir_ / "a-folder";
  fs::create_directories(folder_in_the_way / "inside");
  struct Case {
    fs::path path;
    std::string error;
  };
  // The first path fails at the start, because there is no folder to create a file in. The second
  // gets as far as the replacement, where a file cannot take a folder's place, so by then there is
  // a temporary file to clear away.
  const Case cases[] = {
      {dir_ / "missing" / "file",
       "cannot create a file in " + (dir_ / "missing").string() + ": No such file or directory (os error 2)"},
      {folder_in_the_way, "cannot replace " + folder_in_the_way.string() + ": Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    auto written = replace_file_durably(c.path, "x", 0600);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), c.error);
  }
  EXPECT_THAT(others(folder_in_the_way), ::testing::IsEmpty());  // no temporary file left
  EXPECT_TRUE(fs::is_directory(folder_in_the_way / "inside"));
}

TEST_F(FilesTest, OnlyTheUsersOwnRegularFileIsRead) {
  const auto other = dir_ / "other";
  std::ofstream(other) << "keep";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::string error;  // "{}" stands for the path; empty: read
  };
  // The limit used below is 16 bytes, so 17 is the smallest size that is too large. The FIFO has
  // no writer, so a plain blocking open for reading would hang the test instead of failing.
  const std::vector<Case> cases = {
      {"own file", [](const fs::path& at) { std::ofstream(at) << "text"; }, ""},
      {"FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "{} is not a regular file"},
      {"hard link", [&](const fs::path& at) { fs::create_hard_link(other, at); }, "{} has a second name (a hard link)"},
      {"symbolic link", [&](const fs::path& at) { fs::create_symlink(other, at); }, "{} is a symbolic link"},
      {"folder", [](const fs::path& at) { fs::create_directory(at); }, "{} is not a regular file"},
      {"too large", [](const fs::path& at) { std::ofstream(at) << std::string(17, 'x'); }, "{} is too large"},
      {"nothing", [](const fs::path&) {}, "cannot open {}: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    const auto path = dir_ / "file";
    // remove_all, because one of the rows plants a folder.
    fs::remove_all(path);
    c.plant(path);
    // An absent file passes this check, while read_own_file reports it as an error, as the last
    // row shows.
    EXPECT_TRUE(check_own_file_or_absent(dir_ / "absent").ok());
    auto read = read_own_file(path, 16);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, "text");
      EXPECT_TRUE(check_own_file_or_absent(path).ok());
      continue;
    }
    const std::string error = fmt::format(fmt::runtime(c.error), path.string());
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), error) << c.what;
    // The check gives the reader's messages for the wrong kind of file. Size is left out because
    // the check takes no limit, and the open error because an absent file is accepted.
    if (c.error.starts_with("{}") && c.error != "{} is too large") {
      EXPECT_EQ(check_own_file_or_absent(path).error(), error) << c.what;
    }
  }
  EXPECT_EQ(read_file(other), "keep");
}

TEST_F(FilesTest, AnotherUsersFileIsRefused) {
  // Changing a file's owner needs root, so other users skip the test. As root could read the file
  // anyway, the refusal has to come from comparing owners, not from a failed open.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const auto path = dir_ / "file";
  std::ofstream(path) << "text";
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(read_own_file(path, 16).error(), path.string() + " belongs to another user");
  EXPECT_EQ(check_own_file_or_absent(path).error(), path.string() + " belongs to another user");
}

TEST_F(FilesTest, PrivateFoldersAreMadeOrRestricted) {
  // Neither level exists yet, so the parent has to be created too. Only the innermost folder's
  // mode is checked.
  const auto nested = dir_ / "a" / "b";
  ASSERT_TRUE(make_private_folder(nested).ok());
  EXPECT_EQ(mode_of(nested), 0700u);
  ::chmod(nested.c_str(), 0755);
  // A folder that already exists is not just accepted: its mode is narrowed from 0755 back to
  // 0700.
  ASSERT_TRUE(make_private_folder(nested).ok());
  EXPECT_EQ(mode_of(nested), 0700u);

  const auto file = dir_ / "a-file";
  std::ofstream(file) << "x";
  // For a file at the path itself, the test only asks that some OS reason is given; for a path
  // below a file, the exact reason is fixed.
  auto refused = make_private_folder(file);
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error(), ::testing::StartsWith("cannot create " + file.string() + ": "));
  EXPECT_THAT(refused.error(), ::testing::HasSubstr("(os error "));
  auto below = make_private_folder(file / "below");
  ASSERT_FALSE(below.ok());
  EXPECT_EQ(below.error(), "cannot create " + (file / "below").string() + ": Not a directory (os error 20)");
}

TEST_F(FilesTest, TemporaryFoldersArePrivateAndUnguessable) {
  ::setenv("TMPDIR", dir_.c_str(), 1);
  // Both are made while TMPDIR points at the test's folder, so they land there and are removed
  // with it. The same prefix twice must give two different names.
  auto first = make_temporary_folder("vornel-tray-");
  auto second = make_temporary_folder("vornel-tray-");
  ::unsetenv("TMPDIR");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), dir_);
  EXPECT_THAT(first->filename().string(), ::testing::StartsWith("vornel-tray-"));
  EXPECT_EQ(mode_of(*first), 0700u);
}

// Scripted random sources: how many calls they saw, and what they answer.
int draws = 0;
ssize_t interrupted(void*, std::size_t) {
  ++draws;
  errno = EINTR;
  return -1;
}
// Reports neither an error nor any bytes. A caller that only looked for negative results would go
// round forever.
ssize_t empty_handed(void*, std::size_t) {
  ++draws;
  return 0;
}
ssize_t one_byte_after_three_failures(void* buffer, std::size_t) {
  // Three calls in every four fail; the fourth hands over a single byte, however many were asked
  // for.
  if (++draws % 4 != 0) {
    errno = EAGAIN;
    return -1;
  }
  *static_cast<unsigned char*>(buffer) = 0xAB;
  return 1;
}

TEST(RandomHex, ASourceThatKeepsFailingEndsInAnErrorNotALoop) {
  // The counter is shared by all the scripted sources, so it has to be reset before each run that
  // depends on it.
  draws = 0;
  auto failed = random_hex(32, interrupted);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "the system's random source failed: Interrupted system call (os error 4)");
  // Interruptions are retried, but not without end: the 16th fruitless draw is the last. Draws
  // that return no bytes have the same limit.
  EXPECT_EQ(draws, 16);
  draws = 0;
  EXPECT_EQ(random_hex(32, empty_handed).error(), "the system's random source gave no bytes");
  EXPECT_EQ(draws, 16);
}

TEST(RandomHex, ShortAndFailedDrawsInBetweenStillFillEveryByte) {
  draws = 0;
  // Each byte costs four draws, so four bytes take 16 calls, 12 of them failures. The byte 0xAB
  // four times over gives the eight digits below.
  auto slow = random_hex(4, one_byte_after_three_failures);
  ASSERT_TRUE(slow.ok()) << slow.error();
  EXPECT_EQ(*slow, "abababab");
  auto real = random_hex(32);
  ASSERT_TRUE(real.ok());
  // Each byte becomes two lower-case hex digits, so 32 bytes give 64 characters.
  EXPECT_EQ(real->size(), 64u);
  EXPECT_EQ(real->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*real, random_hex(32).value());
}

}  // namespace
}  // namespace vornel
