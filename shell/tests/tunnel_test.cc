/*
 * Checks the tunnel commands from start to stop against fake versions of pkexec and wg-quick,
 * which environment variables steer and which record how they were called. A test sends a command
 * through the shell, then compares four things: the reply, the status, the configuration file and
 * the log. The rule behind most cases is that status and file must describe the tunnel that is
 * really up, whatever fails on the way. Tests that need a command to be still running hold the
 * fake tool or the password prompt on a file, act meanwhile, then create that file and run the
 * posted answer.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vpn_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first message logged by each start, stop and cancel call.
constexpr std::string_view kSeparator = "=========================================";

const std::string kConfig =
    "[Interface]\nPrivateKey = aGVsbG8=\nAddress = 10.9.0.2/32\n\n[Peer]\nPublicKey = d29ybGQ=\n"
    "AllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = 192.0.2.1:51820\n";
// Differs from kConfig in key, address and endpoint, so a test with two starts can tell whose text
// is in the file.
const std::string kOtherConfig =
    "[Interface]\nPrivateKey = b3RoZXI=\nAddress = 10.9.0.3/32\n\n[Peer]\nPublicKey = d29ybGQ=\n"
    "AllowedIPs = 10.0.0.0/8\nEndpoint = 192.0.2.2:51820\n";

// Returns 0 when the file cannot be examined, so a missing file fails a comparison with 0600.
// Links are followed.
unsigned file_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// The length is in bytes, and split is the flag as logged: "None" when absent or null, otherwise
// "Some(true)" or "Some(false)".
std::string started_line(std::size_t length, std::string_view split) {
  return fmt::format("vpn_start: invoked, conf len={} splitTunnel={}", length, split);
}

class TunnelTest : public VpnTest {
 protected:
  std::string conf_line() const { return "vpn_start: conf path = " + conf_path().string(); }
  // The five messages of a start that got as far as writing the file. The tool's result is not
  // logged, so a start whose tool fails leaves the same five.
  std::vector<std::string> written_log(std::size_t length = kConfig.size()) const {
    return {std::string(kSeparator), started_line(length, "None"), "vpn_start: cancel flag reset", conf_line(),
            "vpn_start: conf file written"};
  }
  // Brings the tunnel to "connected" and then deletes the log and the call record, so that the
  // test sees only what its own later commands add. A failed ASSERT here ends this helper, not the
  // test that called it.
  void start_up() {
    tool_answers(0);
    ASSERT_TRUE(call("vpn_start", {{"config", kConfig}}).ok());
    std::filesystem::remove(log_file());
    std::filesystem::remove(record_file());
  }
};

TEST_F(TunnelTest, StatusIsIdleAtLaunchWithTheTunnelName) {
  EXPECT_EQ(call("vpn_status").value(), (Json{{"status", "idle"}, {"tunnel_name", "vornel-vpn"}}));
  EXPECT_THAT(tool_calls(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST_F(TunnelTest, StartWritesThePrivateFileRunsTheToolAndGoesConnected) {
  const auto elevated = scratch_ / "elevated";
  ::setenv("FAKE_PKEXEC_RECORD", elevated.c_str(), 1);
  auto reply = call("vpn_start", {{"config", kConfig}});
  ::unsetenv("FAKE_PKEXEC_RECORD");
  // The elevation runs the fixed root script, which is handed the tool by its resolved path, never
  // a name to look up.
  EXPECT_EQ(read_file(elevated), "/bin/sh\n" + std::string(VORNEL_TUNNEL_TOOLS) + "/wg-quick/wg-quick\n");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json(nullptr));
  // The tool read a root-only copy; the file holds the text as received.
  EXPECT_THAT(tool_calls(), ElementsAre(tool_call("up")));
  EXPECT_EQ(read_file(conf_path()), kConfig);
  EXPECT_EQ(file_mode(conf_path()), 0600u);
  EXPECT_EQ(status(), "connected");
  EXPECT_EQ(log_messages(), written_log());
  EXPECT_EQ(file_mode(log_file()), 0600u);
}

TEST_F(TunnelTest, LogsTheSplitFlagAndTheByteLength) {
  // Adds 8 bytes but only 7 characters, because the accented letter takes two bytes in UTF-8. The
  // last case below would fail if characters were counted.
  const std::string accented = kConfig + "# café\n";
  struct Case {
    Json args;
    std::string line;
  };
  const Case cases[] = {
      {{{"config", kConfig}}, started_line(kConfig.size(), "None")},
      {{{"config", kConfig}, {"splitTunnelEnabled", nullptr}}, started_line(kConfig.size(), "None")},
      {{{"config", kConfig}, {"splitTunnelEnabled", true}}, started_line(kConfig.size(), "Some(true)")},
      {{{"config", kConfig}, {"splitTunnelEnabled", false}}, started_line(kConfig.size(), "Some(false)")},
      {{{"config", accented}}, started_line(kConfig.size() + 8, "None")},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log_file());
    ASSERT_TRUE(call("vpn_start", c.args).ok());
    // Entry 0 is the separator.
    EXPECT_EQ(log_messages().at(1), c.line);
  }
}

TEST_F(TunnelTest, EmptyConfigIsRefusedAndKeepsAnEarlierCancel) {
  ASSERT_TRUE(call("vpn_cancel_connect").ok());
  std::filesystem::remove(log_file());
  // White space beyond ASCII counts as blank too. U+3000 takes three bytes, so the logged length
  // is 3 + 3 + 2 = 8.
  const std::string blank = " \t\n\u3000\r\n";
  EXPECT_EQ(call("vpn_start", {{"config", blank}}).error(), "Empty WireGuard config");
  EXPECT_EQ(log_messages(), (std::vector<std::string>{std::string(kSeparator), started_line(blank.size(), "None"),
                                                       "vpn_start: empty config, returning error"}));
  // The refusal comes before the step that resets the flag, so the earlier cancel still stands.
  EXPECT_TRUE(shell_->vpn.cancel_requested.load());
  EXPECT_FALSE(std::filesystem::exists(*fake_.config));
  EXPECT_THAT(tool_calls(), IsEmpty());
}

TEST_F(TunnelTest, LeadingWhiteSpaceIsKept) {
  ASSERT_TRUE(call("vpn_start", {{"config", "\n  " + kConfig}}).ok());
  // Trimming serves only to decide whether the text is empty; what reaches the file is the text as
  // received.
  EXPECT_EQ(read_file(conf_path()), "\n  " + kConfig);
}

TEST_F(TunnelTest, ToolFailureDeletesTheFileAndLeavesTheStatus) {
  struct Case {
    int exit_code;
    std::string out;
    std::string err;
    const char* signal;
    std::string text;
  };
  // The error text is the trimmed standard error, followed by a newline and the trimmed standard
  // output if there is any. With nothing on standard error, "only out" therefore comes after a
  // bare newline. A tool ended by a signal has no exit code and shows as "None".
  const Case cases[] = {
      {1, "", "wg-quick: boom\n", nullptr, "Tunnel start failed (exit Some(1)): wg-quick: boom"},
      {1, "  [#] ip link add\n", "boom\n", nullptr, "Tunnel start failed (exit Some(1)): boom\n[#] ip link add"},
      {2, "only out\r\n", "", nullptr, "Tunnel start failed (exit Some(2)): \nonly out"},
      // The root script's shell reports the signal.
      {0, "", "", "KILL", "Tunnel start failed (exit None): Killed"},
  };
  for (const auto& c : cases) {
    tool_answers(c.exit_code, c.out, c.err);
    if (c.signal) ::setenv("FAKE_WG_SIGNAL", c.signal, 1);
    std::filesystem::remove(log_file());
    EXPECT_EQ(call("vpn_start", {{"config", kConfig}}).error(), c.text);
    ::unsetenv("FAKE_WG_SIGNAL");
    // No tunnel was up before, so there is no live text to put back and the file goes.
    EXPECT_FALSE(std::filesystem::exists(conf_path()));
    EXPECT_EQ(status(), "idle");
    EXPECT_EQ(log_messages(), written_log());
  }
}

TEST_F(TunnelTest, MissingPkexecLeavesTheRestrictedFile) {
  // Leaves pkexec out of the tools, so the elevation cannot even start. Unlike after a failure of
  // the tool itself, the file stays in place.
  use_tools({"wg-quick"});
  EXPECT_EQ(call("vpn_start", {{"config", kConfig}}).error(),
            "Failed to invoke pkexec wg-quick: No such file or directory (os error 2)");
  EXPECT_EQ(file_mode(conf_path()), 0600u);
  EXPECT_EQ(read_file(conf_path()), kConfig);
  EXPECT_EQ(status(), "idle");
  EXPECT_EQ(log_messages(), written_log());
}

TEST_F(TunnelTest, PathFailures) {
  // A regular file where a parent folder should be makes creating the folder fail with error 20,
  // even for root.
  const auto blocker = scratch_ / "a-file";
  std::ofstream(blocker) << "x";
  struct Case {
    std::optional<std::filesystem::path> config_dir;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, "No app config dir: no configuration folder"},
      {blocker / "config", "Failed to create config dir: Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    fake_.config = c.config_dir;
    std::filesystem::remove(log_file());
    EXPECT_EQ(call("vpn_start", {{"config", kConfig}}).error(), c.text);
    // Three messages instead of the five in written_log: the call ended before the file was
    // written.
    EXPECT_EQ(log_messages().size(), 3u) << c.text;
    EXPECT_THAT(tool_calls(), IsEmpty());
    EXPECT_FALSE(shell_->vpn.cancel_requested.load());
  }
}

// What may stand at the file's path in place of the shell's own file, and why it is refused.
struct Planted {
  const char* what;
  // Creates the entry at the given path. Helper files go in scratch, where the tests look for one
  // called "other".
  std::function<void(const std::filesystem::path& at, const std::filesystem::path& scratch)> plant;
  std::string reason;  // "{}" stands for the path
  // Giving a file to another user takes root, so the tests skip such an entry when run without it.
  bool needs_root = false;
};

// Shared by the start and stop tests, which put their own prefix before the reason. The two link
// entries point at a file holding "keep", which shows whether anything was written through the
// link.
std::vector<Planted> planted_entries() {
  return {
      {"a FIFO", [](const auto& at, const auto&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "{} is not a regular file"},
      {"a hard link",
       [](const auto& at, const auto& scratch) {
         std::ofstream(scratch / "other") << "keep";
         std::filesystem::create_hard_link(scratch / "other", at);
       },
       "{} has a second name (a hard link)"},
      {"a symbolic link",
       [](const auto& at, const auto& scratch) {
         std::ofstream(scratch / "other") << "keep";
         std::filesystem::create_symlink(scratch / "other", at);
       },
       "{} is a symbolic link"},
      {"a folder", [](const auto& at, const auto&) { std::filesystem::create_directory(at); }, "{} is not a regular file"},
      {"another user's file",
       [](const auto& at, const auto&) {
         std::ofstream(at) << kConfig;
         ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
       },
       "{} belongs to another user", true},
  };
}

std::filesystem::file_type kind_of(const std::filesystem::path& path) {
  // Does not follow links, so a symbolic link is reported as a link and not as the kind of its
  // target.
  return std::filesystem::symlink_status(path).type();
}

TEST_F(TunnelTest, APlantedEntryAtThePathIsRefusedByStartAndLeftAsItIs) {
  for (const auto& entry : planted_entries()) {
    if (entry.needs_root && ::geteuid() != 0) continue;
    std::filesystem::remove_all(*fake_.config);
    // Removed each time, so that if the file exists further down it was made by the current entry.
    std::filesystem::remove_all(scratch_ / "other");
    std::filesystem::create_directories(*fake_.config);
    entry.plant(conf_path(), scratch_);
    const auto kind = kind_of(conf_path());
    EXPECT_EQ(call("vpn_start", {{"config", kConfig}}).error(),
              "Failed to write tunnel config: " + fmt::format(fmt::runtime(entry.reason), conf_path().string()))
        << entry.what;
    // Start must neither replace nor delete what it refuses.
    EXPECT_EQ(kind_of(conf_path()), kind) << entry.what;
    if (std::filesystem::exists(scratch_ / "other")) {
      EXPECT_EQ(read_file(scratch_ / "other"), "keep") << entry.what;
    }
    EXPECT_THAT(tool_calls(), IsEmpty());
    EXPECT_EQ(status(), "idle");
  }
}

TEST_F(TunnelTest, StopHandsOverNothingButTheUsersOwnCheckedFile) {
  auto entries = planted_entries();
  // This reason has no placeholder; fmt ignores the path argument it does not use.
  entries.push_back({"a text that fails the check",
                     [](const auto& at, const auto&) { std::ofstream(at) << kConfig << "PostUp = touch /tmp/owned\n"; },
                     "WireGuard config key not allowed: PostUp"});
  // Plants nothing: the file is simply gone while the tunnel is up.
  entries.push_back({"nothing", [](const auto&, const auto&) {},
                     "cannot open {}: No such file or directory (os error 2)"});
  for (const auto& entry : entries) {
    if (entry.needs_root && ::geteuid() != 0) continue;
    start_up();
    // The swap has to come after the start, which would itself refuse the planted entry.
    std::filesystem::remove(conf_path());
    std::filesystem::remove_all(scratch_ / "other");
    entry.plant(conf_path(), scratch_);
    EXPECT_EQ(call("vpn_stop").error(), "Failed to invoke pkexec wg-quick down: " +
                                            fmt::format(fmt::runtime(entry.reason), conf_path().string()))
        << entry.what;
    EXPECT_THAT(tool_calls(), IsEmpty()) << entry.what;
    // The tunnel is still up, so the status must not change, and a later stop can try again.
    EXPECT_EQ(status(), "connected");
    std::filesystem::remove_all(conf_path());
    // With a proper file back the stop succeeds, which also leaves the next round to begin from
    // idle.
    std::ofstream(conf_path()) << kConfig;
    ASSERT_TRUE(call("vpn_stop").ok());
  }
}

TEST_F(TunnelTest, TheToolReadsTheCheckedTextWhateverTheFileBecomesMeanwhile) {
  const auto password = scratch_ / "password";
  // The fake tool copies the configuration it was given here, which shows the text it really
  // worked from.
  const auto read = scratch_ / "read";
  ::setenv("FAKE_WG_READ", read.c_str(), 1);
  for (const std::string_view verb : {"up", "down"}) {
    const bool up = verb == "up";
    // Markers left from the first round would let the second one through without waiting.
    std::filesystem::remove(password);
    std::filesystem::remove(password.string() + ".asked");
    std::filesystem::remove(read);
    ::setenv("FAKE_PKEXEC_WAIT_FOR", password.c_str(), 1);
    std::optional<Result<Json>> answer;
    ASSERT_TRUE(dispatch_command(*shell_, up ? "vpn_start" : "vpn_stop", up ? Json{{"config", kConfig}} : Json::object(),
                                 [&](Result<Json> r) { answer.emplace(std::move(r)); }));
    // While the prompt waits for a password, another program of the user's rewrites the file.
    ASSERT_TRUE(appears(password.string() + ".asked"));
    // This text would fail the check, so success below means the tool did not get the file's
    // present content.
    std::ofstream(conf_path(), std::ios::trunc) << "[Interface]\nPostUp = touch /tmp/owned\n";
    std::ofstream(password) << "";
    // The answer is posted from another thread and only runs here, waited for at most 20 seconds.
    fake_.run_posted(1, std::chrono::seconds(20));
    ASSERT_TRUE(answer && answer->ok()) << verb;
    EXPECT_EQ(read_file(read), kConfig) << verb;
    // Stop checks the file before it asks for elevation, so the round for "down" needs the proper
    // text again.
    if (up) std::ofstream(conf_path(), std::ios::trunc) << kConfig;
  }
  EXPECT_THAT(tool_calls(), ElementsAre(tool_call("up"), tool_call("down")));
}

TEST_F(TunnelTest, TwoStartsAtOnceLeaveOneTunnelAndItsOwnFile) {
  const auto go = scratch_ / "go";
  // Here the fake tool remembers that the tunnel is up, which makes a second "up" fail as the real
  // one would.
  const auto state = scratch_ / "tunnel";
  std::filesystem::create_directories(state);
  ::setenv("FAKE_WG_STATE", state.c_str(), 1);
  ::setenv("FAKE_WG_WAIT_FOR", go.c_str(), 1);
  const std::string configs[] = {kConfig, kOtherConfig};
  std::optional<Result<Json>> answers[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(dispatch_command(*shell_, "vpn_start", {{"config", configs[i]}},
                                 [&answers, i](Result<Json> r) { answers[i].emplace(std::move(r)); }));
  }
  // One run of the tool has begun and now waits for "go", so the second start comes while the
  // first is unfinished.
  ASSERT_TRUE(appears(record_file()));
  std::ofstream(go) << "";
  ASSERT_EQ(fake_.run_posted(2, std::chrono::seconds(20)), 2u);
  ASSERT_TRUE(answers[0] && answers[1]);
  // Exactly one start succeeds, but the test does not fix which.
  ASSERT_NE(answers[0]->ok(), answers[1]->ok());
  const int won = answers[0]->ok() ? 0 : 1;
  EXPECT_EQ(answers[1 - won]->error(), "Tunnel start failed (exit Some(1)): wg-quick: `vornel-vpn' already exists");
  // One after the other: the second never ran while the first did.
  EXPECT_THAT(tool_calls(), ElementsAre(tool_call("up"), tool_call("up")));
  // The losing start must not leave its own text behind, since a later stop hands this file to the
  // tool.
  EXPECT_EQ(read_file(conf_path()), configs[won]);
  EXPECT_EQ(status(), "connected");
  ASSERT_TRUE(call("vpn_stop").ok());
  EXPECT_FALSE(std::filesystem::exists(state / "up"));
  EXPECT_FALSE(std::filesystem::exists(conf_path()));
}

TEST_F(TunnelTest, AnOldWiderFileIsRestrictedBeforeTheTextGoesIn) {
  std::filesystem::create_directories(*fake_.config);
  // Longer than the new text, so that writing without cutting the file first would leave old bytes
  // at the end.
  std::ofstream(conf_path()) << "old text that is longer than nothing at all, surely longer than the new one" << kConfig;
  ::chmod(conf_path().c_str(), 0644);
  ASSERT_TRUE(call("vpn_start", {{"config", kConfig}}).ok());
  EXPECT_EQ(read_file(conf_path()), kConfig);
  EXPECT_EQ(file_mode(conf_path()), 0600u);
}

TEST_F(TunnelTest, AFailedSecondStartPutsTheLiveTextBack) {
  start_up();
  tool_answers(1, "", "wg-quick: `vornel-vpn' already exists\n");
  EXPECT_EQ(call("vpn_start", {{"config", kOtherConfig}}).error(),
            "Tunnel start failed (exit Some(1)): wg-quick: `vornel-vpn' already exists");
  EXPECT_EQ(status(), "connected");
  // The tunnel that is up was started from the first text, so that text returns. Deleting the
  // file, as after a failed first start, would leave stop with nothing to hand over.
  EXPECT_EQ(read_file(conf_path()), kConfig);
  EXPECT_EQ(file_mode(conf_path()), 0600u);
  tool_answers(0);
  ::setenv("FAKE_WG_READ", (scratch_ / "read").c_str(), 1);
  ASSERT_TRUE(call("vpn_stop").ok());
  EXPECT_THAT(tool_calls(), ElementsAre(tool_call("up"), tool_call("down")));
  // Shows that the restored text is the one used to take the tunnel down.
  EXPECT_EQ(read_file(scratch_ / "read"), kConfig);
}

TEST_F(TunnelTest, StopWithoutATunnelRunsNothing) {
  // Stopping when nothing is up is a success, not an error.
  EXPECT_EQ(call("vpn_stop").value(), Json(nullptr));
  EXPECT_EQ(log_messages(), (std::vector<std::string>{std::string(kSeparator), "vpn_stop: invoked",
                                                       "vpn_stop: no active_conf_path \u2192 idle, returning Ok"}));
  EXPECT_THAT(tool_calls(), IsEmpty());
}

TEST_F(TunnelTest, StopOutcomes) {
  struct Case {
    int exit_code;
    std::string out;
    std::string err;
    const char* signal;
    std::string text;  // empty: the stop counts as done
  };
  // Exit code 0 counts as done whatever was printed. With another code, standard error must say
  // that the tunnel is already gone, in upper or lower case. The same words on standard output do
  // not count, as the "permission denied" case shows.
  const Case cases[] = {
      {0, "", "error: everything failed", nullptr, ""},
      {1, "", "wg-quick: `vornel-vpn' is not a WireGuard interface\n", nullptr, ""},
      {1, "", "Device DOES NOT EXIST", nullptr, ""},
      {1, "", "Cannot find device: No Such device", nullptr, ""},
      {1, "", "tunnel not running", nullptr, ""},
      {1, "", "could not find it", nullptr, ""},
      {1, "not running", "  permission denied \n", nullptr, "Tunnel stop failed (exit Some(1)): permission denied"},
      {0, "", "", "KILL", "Tunnel stop failed (exit None): Killed"},
  };
  for (const auto& c : cases) {
    start_up();
    tool_answers(c.exit_code, c.out, c.err);
    if (c.signal) ::setenv("FAKE_WG_SIGNAL", c.signal, 1);
    auto reply = call("vpn_stop");
    ::unsetenv("FAKE_WG_SIGNAL");
    EXPECT_THAT(tool_calls(), ElementsAre(tool_call("down")));
    // The outcome is not logged, so these three messages are the same for each case.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{std::string(kSeparator), "vpn_stop: invoked",
                                                         "vpn_stop: active_conf_path = " + conf_path().string()}));
    if (c.text.empty()) {
      EXPECT_TRUE(reply.ok()) << c.err;
      EXPECT_EQ(status(), "idle");
      EXPECT_FALSE(std::filesystem::exists(conf_path()));
    } else {
      EXPECT_EQ(reply.error(), c.text);
      // A stop that failed keeps both the status and the file, which the next attempt needs.
      EXPECT_EQ(status(), "connected");
      EXPECT_TRUE(std::filesystem::exists(conf_path()));
    }
    tool_answers(0);
    // Takes down the tunnel that a failed case left up, and does nothing after the others; either
    // way the next start_up begins from idle.
    ASSERT_TRUE(call("vpn_stop").ok());
  }
}

TEST_F(TunnelTest, DoesNotExistCountsOnlyWhenTheInterfaceIsGone) {
  // These words can be about the configuration file instead of the interface, so they prove
  // nothing by themselves. The second argument tells whether the interface still exists.
  const ProcessOutput said{1, "", "wg-quick: `/x/vornel-vpn.conf' does not exist"};
  EXPECT_TRUE(stop_counts_as_done(said, false));
  EXPECT_FALSE(stop_counts_as_done(said, true));
  // This wording names the interface itself, so it is accepted without regard to the second
  // argument; so is exit code 0 below.
  EXPECT_TRUE(stop_counts_as_done(ProcessOutput{1, "", "is not a WireGuard interface"}, true));
  EXPECT_TRUE(stop_counts_as_done(ProcessOutput{0, "", "does not exist"}, true));
}

TEST_F(TunnelTest, StopWithoutPkexecKeepsEverything) {
  start_up();
  use_tools({"wg-quick"});
  EXPECT_EQ(call("vpn_stop").error(), "Failed to invoke pkexec wg-quick down: No such file or directory (os error 2)");
  EXPECT_EQ(status(), "connected");
  EXPECT_TRUE(std::filesystem::exists(conf_path()));
}

TEST_F(TunnelTest, AvailabilityRunsTheToolWithoutElevation) {
  // Any exit code will do: the tool counts as available once it could be run at all.
  tool_answers(3);
  EXPECT_EQ(call("vpn_check_available").value(),
            (Json{{"available", true}, {"install_hint", ""}, {"platform", "linux"}}));
  EXPECT_THAT(tool_calls(), ElementsAre("--help"));
  // Now pkexec is there but wg-quick is not, which brings up the hint.
  use_tools({"pkexec"});
  const Json missing = call("vpn_check_available").value();
  EXPECT_EQ(missing.at("available"), false);
  EXPECT_EQ(missing.at("install_hint").get<std::string>(),
            "WireGuard isn't installed. Install it with your distribution's package manager, for example "
            "`sudo apt install wireguard-tools`.");
  EXPECT_EQ(missing.at("platform"), "linux");
}

TEST_F(TunnelTest, CancelLogsFourLinesAndTheNextStartResetsIt) {
  ASSERT_EQ(call("vpn_cancel_connect").value(), Json(nullptr));
  ASSERT_EQ(call("vpn_cancel_connect").value(), Json(nullptr));
  const std::vector<std::string> once = {std::string(kSeparator), "vpn_cancel_connect: invoked",
                                         "vpn_cancel_connect: cancel flag set", "vpn_cancel_connect: returning Ok"};
  auto twice = once;
  // A repeated cancel is logged in full again, though the flag was already set.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(log_messages(), twice);
  EXPECT_TRUE(shell_->vpn.cancel_requested.load());
  ASSERT_TRUE(call("vpn_start", {{"config", kConfig}}).ok());
  EXPECT_FALSE(shell_->vpn.cancel_requested.load());
  EXPECT_EQ(status(), "connected");
}

TEST_F(TunnelTest, StatusAndCancelWhileAStartWaitsForTheTool) {
  const auto go = scratch_ / "go";
  ::setenv("FAKE_WG_WAIT_FOR", go.c_str(), 1);
  std::optional<Result<Json>> started;
  ASSERT_TRUE(dispatch_command(*shell_, "vpn_start", {{"config", kConfig}},
                               [&](Result<Json> r) { started.emplace(std::move(r)); }));
  // Waits up to 500 times 10 ms, about 5 seconds, for the tool to record its call.
  for (int i = 0; i < 500 && tool_calls().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(tool_calls().empty());
  // Status answers while the start is still waiting, and stays idle until the tool has succeeded.
  EXPECT_EQ(status(), "idle");
  EXPECT_TRUE(call("vpn_cancel_connect").ok());
  std::ofstream(go) << "";
  fake_.run_posted(1, std::chrono::seconds(10));
  ASSERT_TRUE(started && started->ok());
  EXPECT_EQ(status(), "connected");
  // Cancel only raises a flag: the running start still completes. The flag survives because the
  // start had reset it before running the tool.
  EXPECT_TRUE(shell_->vpn.cancel_requested.load());
}

TEST_F(TunnelTest, StaleFileIsReportedAndCleanedUpWithoutTouchingTheState) {
  EXPECT_EQ(call("vpn_check_stale").value(), Json(false));
  EXPECT_EQ(call("vpn_can_reconnect_silently").value(), Json(true));
  start_up();
  // In these tests it is the file alone that makes a tunnel count as stale.
  EXPECT_EQ(call("vpn_check_stale").value(), Json(true));
  EXPECT_EQ(call("vpn_cleanup_stale").value(), Json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(conf_path()));
  // Cleaning up twice is fine: a file that is already gone is no error.
  EXPECT_EQ(call("vpn_cleanup_stale").value(), Json(nullptr));
  EXPECT_EQ(call("vpn_check_stale").value(), Json(false));
  EXPECT_EQ(status(), "connected");  // no interface here, so no tool ran
  EXPECT_THAT(tool_calls(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(log_file()));
  // Without a configuration folder there can be no stale file, so both commands still answer
  // instead of failing.
  fake_.config.reset();
  EXPECT_EQ(call("vpn_cleanup_stale").value(), Json(nullptr));
  EXPECT_EQ(call("vpn_check_stale").value(), Json(false));
}

TEST_F(TunnelTest, CleanupCreatesAMissingConfigFolder) {
  fake_.config = scratch_ / "deep" / "er" / "config";
  EXPECT_EQ(call("vpn_cleanup_stale").value(), Json(nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(*fake_.config));
}

TEST_F(TunnelTest, AnUnwritableLogChangesNoOutcome) {
  const auto blocker = scratch_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  // The log folder would have to lie inside a regular file, so it cannot be created.
  fake_.logs = blocker / "log";
  EXPECT_TRUE(call("vpn_start", {{"config", kConfig}}).ok());
  EXPECT_TRUE(call("vpn_cancel_connect").ok());
  EXPECT_TRUE(call("vpn_stop").ok());
  // Now there is no log folder at all, and the caller must still get the proper error.
  fake_.logs.reset();
  EXPECT_EQ(call("vpn_start", {{"config", ""}}).error(), "Empty WireGuard config");
}

TEST_F(TunnelTest, ALinkAtTheLogIsNotFollowed) {
  const auto target = scratch_ / "elsewhere";
  std::ofstream(target) << "keep";
  std::filesystem::create_directories(*fake_.logs);
  std::filesystem::create_symlink(target, log_file());
  EXPECT_TRUE(call("vpn_cancel_connect").ok());
  // The command succeeds, but the file behind the link must not receive log lines.
  EXPECT_EQ(read_file(target), "keep");
}

TEST_F(TunnelTest, LogTimestamps) {
  using namespace std::chrono;
  EXPECT_EQ(vpn_log_timestamp(system_clock::time_point{}), 0u);
  // Times before 1970 become 0 instead of wrapping round to a huge unsigned number.
  EXPECT_EQ(vpn_log_timestamp(system_clock::time_point{} - seconds(5)), 0u);
  // Whole milliseconds, cut and not rounded: 3 s + 1999 µs is 3001.999 ms, which gives 3001.
  EXPECT_EQ(vpn_log_timestamp(system_clock::time_point{} + seconds(3) + microseconds(1999)), 3001u);
}

TEST_F(TunnelTest, RefusedConfigsRunNothingAndWriteNothing) {
  // Two keys that are not allowed, a text of 2 MiB, and control bytes. The last one needs its
  // length of 30 because it contains a zero byte.
  const std::string cases[] = {
      kConfig + "PostUp = touch /tmp/owned\n",
      "[Interface]\nPrivateKey = k\nSaveConfig = true\n",
      std::string(2 << 20, 'a'),
      std::string("[Interface]\nPrivateKey = \x00\x01\x02\x7f\n", 30),
  };
  for (const auto& config : cases) {
    auto refused = call("vpn_start", {{"config", std::string(config)}});
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error(), ::testing::StartsWith("WireGuard config")) << refused.error();
  }
  // The check comes before the write, so a refused text does not reach the disk.
  EXPECT_FALSE(std::filesystem::exists(conf_path()));
  EXPECT_THAT(tool_calls(), IsEmpty());
}

TEST_F(TunnelTest, ArgumentsAreReadBeforeAnythingRuns) {
  EXPECT_EQ(call("vpn_start", Json::object()).error(),
            "invalid args `config` for command `vpn_start`: command vpn_start missing required key config");
  EXPECT_EQ(call("vpn_start", {{"config", kConfig}, {"splitTunnelEnabled", "yes"}}).error(),
            "invalid args `splitTunnelEnabled` for command `vpn_start`: invalid type: string \"yes\", expected a "
            "boolean");
  // Not even the separator was logged: wrong arguments end the call before the command itself
  // begins.
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

}  // namespace
}  // namespace vornel
