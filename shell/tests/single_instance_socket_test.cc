// The single-instance socket itself: real AF_UNIX sockets in a scratch folder.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/single_instance_unix.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// What a listener received, waited for with a bound.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> messages;

  // The returned function keeps a pointer to this Inbox and runs on the listener's thread, so
  // declare the Inbox before the listener: it is then destroyed after it.
  std::function<void(std::string)> sink() {
    return [this](std::string text) {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(text));
      changed.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // Gives up after 5 seconds and returns false. The count is a minimum, so a test that wants an
    // exact list checks messages afterwards.
    return changed.wait_for(lock, 5s, [&] { return messages.size() >= count; });
  }
};

// Standard error through a pipe, read until a text shows up: the listener writes its refusals
// from its own thread.
class StderrTap {
 public:
  StderrTap() {
    std::fflush(stderr);
    // Keeps a copy of the real standard error, which the destructor puts back on descriptor 2
    // before it closes the pipe.
    saved_ = ::dup(2);
    if (::pipe(pipe_) == 0) ::dup2(pipe_[1], 2);
  }
  ~StderrTap() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  // Returns true as soon as the text is in what has been read so far. Text from earlier calls
  // stays in seen_, so a message split over two reads is still found.
  bool shows(std::string_view text) {
    // One deadline for the whole search: each poll gets only the time left, so steady unrelated
    // output cannot stretch the wait beyond 5 seconds.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd watched{pipe_[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[512];
      const ssize_t n = ::read(pipe_[0], buffer, sizeof(buffer));
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int saved_ = -1;
  int pipe_[2] = {-1, -1};
  std::string seen_;
};

// Connects without the class under test, so a test can misbehave as a client. Returns -1 when the
// connection fails, otherwise a descriptor the caller must close. The path has to fit in sun_path,
// 108 bytes on Linux with its ending zero.
int raw_connect(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class SingleInstanceSocket : public ::testing::Test {
 protected:
  SingleInstanceSocket()
      : folder_(std::filesystem::temp_directory_path() /
                ("vornel-si-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Owner-only access is what lets the folder pass as a private runtime folder in the last test,
    // until that test widens it.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  ~SingleInstanceSocket() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path socket() const { return folder_ / "com_vornel_app_si.sock"; }

  std::filesystem::path folder_;
};

TEST_F(SingleInstanceSocket, ALaterLaunchDeliversItsMessageToTheListener) {
  Inbox inbox;
  UnixSingleInstance first(socket());
  // The first object exists but does not listen yet, and that alone does not make it an instance
  // others can reach.
  EXPECT_EQ(UnixSingleInstance(socket()).forward("none yet").value(), Forwarded::kNoInstance);
  ASSERT_TRUE(first.listen(inbox.sink()).ok());
  struct stat info {};
  ASSERT_EQ(::stat(socket().c_str(), &info), 0);
  // Only the owner may read or write the socket.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The explicit length keeps the zero bytes between the fields; built from the bare literal, the
  // string would end after "/w".
  const std::string message("/w\0/usr/bin/vornel\0vornel://channels/S/C", 39);
  EXPECT_EQ(UnixSingleInstance(socket()).forward(message).value(), Forwarded::kDelivered);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_THAT(inbox.messages, ElementsAre(message));

  first.stop();
  // Stopping takes the socket file away too, so the next launch finds no instance.
  EXPECT_FALSE(std::filesystem::exists(socket()));
  EXPECT_EQ(UnixSingleInstance(socket()).forward("after").value(), Forwarded::kNoInstance);
}

// The uid check fails when each side trusts a uid other than the one this process runs as.
TEST_F(SingleInstanceSocket, PeersOfAnotherUserAreNotTrustedEitherWay) {
  Inbox inbox;
  UnixSingleInstance listener(socket(), {}, ::geteuid() + 1);
  ASSERT_TRUE(listener.listen(inbox.sink()).ok());
  // Here the sender does the refusing: it expects a listener with uid + 1, but the listener runs
  // under this process's own uid.
  EXPECT_EQ(UnixSingleInstance(socket(), {}, ::geteuid() + 1).forward("y").value(), Forwarded::kUntrusted);
  StderrTap tap;
  // The listener may hang up before the text is sent: then the sender sees an error instead.
  (void)UnixSingleInstance(socket()).forward("x");
  // The refusal is written by the listener's thread, so the test waits for the text instead of
  // reading standard error once.
  EXPECT_TRUE(tap.shows("[Deep Link] Ignored a second-instance message from another user"));
  listener.stop();
  EXPECT_TRUE(inbox.messages.empty());
}

TEST_F(SingleInstanceSocket, ALeftoverSocketThatRefusesIsRemoved) {
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket().c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the file, but without listen a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);  // bound, never listening: what a crashed instance leaves
  }
  ASSERT_TRUE(std::filesystem::exists(socket()));
  // The file alone does not count as an instance; after the refusal this launch is treated as the
  // first one.
  EXPECT_EQ(UnixSingleInstance(socket()).forward("x").value(), Forwarded::kNoInstance);
  Inbox inbox;
  UnixSingleInstance listener(socket());
  ASSERT_TRUE(listener.listen(inbox.sink()).ok());
  EXPECT_EQ(UnixSingleInstance(socket()).forward("hello").value(), Forwarded::kDelivered);
  ASSERT_TRUE(inbox.wait_for(1));
}

TEST_F(SingleInstanceSocket, AnythingElseAtThePathIsLeftInPlace) {
  std::ofstream(socket()) << "not a socket";
  UnixSingleInstance listener(socket());
  auto listening = listener.listen([](std::string) {});
  ASSERT_FALSE(listening.ok());
  // The path may hold something that belongs to the user, so listen fails and does not clear the
  // way for its own socket.
  EXPECT_THAT(listening.error(), HasSubstr("is not this user's socket; it is left in place"));
  EXPECT_TRUE(std::filesystem::is_regular_file(socket()));
}

TEST_F(SingleInstanceSocket, ALiveListenerIsNotReplaced) {
  UnixSingleInstance first(socket());
  ASSERT_TRUE(first.listen([](std::string) {}).ok());
  UnixSingleInstance second(socket());
  auto listening = second.listen([](std::string) {});
  ASSERT_FALSE(listening.ok());
  // A socket that answers is in use: the second listen must fail, unlike with the leftover socket
  // above, where nobody answers.
  EXPECT_THAT(listening.error(), HasSubstr("another instance listens"));
}

TEST_F(SingleInstanceSocket, OversizedAndStalledMessagesAreDroppedAndTheNextOneArrives) {
  Inbox inbox;
  // Small limits keep the test quick: 16 bytes for a message, and 300 ms for it to arrive.
  UnixSingleInstance listener(socket(), {.max_message_bytes = 16, .read_timeout = 300ms});
  ASSERT_TRUE(listener.listen(inbox.sink()).ok());
  testing::internal::CaptureStderr();
  // Delivered means only that the sender got its bytes across. The listener drops this 17-byte
  // message, one over the limit, without telling the sender.
  EXPECT_EQ(UnixSingleInstance(socket()).forward(std::string(17, 'a')).value(), Forwarded::kDelivered);
  const int stalled = raw_connect(socket());
  ASSERT_GE(stalled, 0);
  ASSERT_EQ(::send(stalled, "half", 4, 0), 4);  // and never closed
  // Exactly 16 bytes is still accepted, and the stalled connection opened before it must not block
  // it for good.
  EXPECT_EQ(UnixSingleInstance(socket()).forward(std::string(16, 'b')).value(), Forwarded::kDelivered);
  ASSERT_TRUE(inbox.wait_for(1));
  ::close(stalled);
  // Read as soon as the last message has arrived, so the test counts on both refusals having been
  // written by then.
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_THAT(inbox.messages, ElementsAre(std::string(16, 'b')));
  EXPECT_THAT(lines, HasSubstr("Ignored a second-instance message larger than 16 bytes"));
  EXPECT_THAT(lines, HasSubstr("Ignored a second-instance message that did not arrive in time"));
}

TEST_F(SingleInstanceSocket, LivesInThePrivateRuntimeFolderElseAPerUserOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the pointer from getenv may no longer be valid after setenv changes the
  // variable.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  // Dots and dashes both become underscores: "com.vornel-app" gives "com_vornel_app_si.sock".
  EXPECT_EQ(single_instance_socket_path("com.vornel-app").value(), folder_ / "com_vornel_app_si.sock");
  // Read and enter rights for the group (mode 0750) are enough to make the folder count as not
  // private.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec);
  const auto fallback = single_instance_socket_path("com.vornel.app");
  ASSERT_TRUE(fallback.ok());
  EXPECT_EQ(fallback->parent_path(), std::filesystem::path("/tmp/vornel-" + std::to_string(::geteuid())));
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link in the folder's place would not pass on
  // the strength of its target.
  ASSERT_EQ(::lstat(fallback->parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  // A variable that was unset is removed again, since an empty value is not the same as none.
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace vornel
