// A real tunnel, only between two network namespaces this test creates. The outer test builds
// them, starts a userspace peer in one and runs the inner tests inside the other; the machine's
// own namespace is never touched.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "vpn_fixture.h"

namespace vornel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kInner = "VORNEL_NETNS_INNER";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Result<ProcessOutput> run(const std::vector<std::string>& argv) {
  return PosixProcessRunner().run(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()),
                                  std::chrono::seconds(60));
}

// Runs a set-up command; a failure is reported with its output.
bool must(const std::vector<std::string>& argv, std::string* out = nullptr) {
  auto r = run(argv);
  std::string line;
  for (const auto& a : argv) line += a + " ";
  if (!r) {
    ADD_FAILURE() << line << r.error();
    return false;
  }
  if (r->exit_code != 0) {
    ADD_FAILURE() << line << "-> " << render_exit_code(r->exit_code) << " " << r->stderr_text;
    return false;
  }
  if (out) *out = std::string(trim_whitespace(r->stdout_text));
  return true;
}

struct Namespaces {
  std::string a = fmt::format("vornel-a-{}", ::getpid());
  std::string b = fmt::format("vornel-b-{}", ::getpid());
  std::vector<std::string> created;

  bool add(const std::string& name) {
    auto r = run({"ip", "netns", "add", name});
    if (!r || r->exit_code != 0) return false;
    created.push_back(name);
    return true;
  }
  ~Namespaces() {
    for (const auto& name : created) {
      auto pids = run({"ip", "netns", "pids", name});
      if (pids) {
        for (const auto& pid : split_lines(pids->stdout_text)) {
          // A userspace device removes its control socket (shared across namespaces) on SIGTERM.
          if (!pid.empty()) ::kill(std::stoi(pid), SIGTERM);
        }
      }
      (void)run({"ip", "netns", "del", name});
    }
  }
};

class TunnelBetweenNamespaces : public VpnTest {};

TEST_F(TunnelBetweenNamespaces, StartAndStopThroughTheRealTools) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to create network namespaces";
  if (!env(kInner).empty()) GTEST_SKIP() << "already inside the test's namespace";
  use_tools({}, true);
  for (const char* tool : {"ip", "wg", "wg-quick", "wireguard-go", "ping"}) {
    auto found = run({"sh", "-c", fmt::format("command -v {}", tool)});
    if (!found || found->exit_code != 0) GTEST_SKIP() << tool << " is not installed";
  }
  if (!std::filesystem::exists("/dev/net/tun")) GTEST_SKIP() << "no /dev/net/tun for the userspace WireGuard peer";
  Namespaces ns;
  if (!ns.add(ns.a) || !ns.add(ns.b)) GTEST_SKIP() << "network namespaces cannot be created here";

  const std::string peer_if = fmt::format("vg{}", ::getpid() % 100000);
  ASSERT_TRUE(must({"ip", "-n", ns.a, "link", "set", "lo", "up"}));
  ASSERT_TRUE(must({"ip", "-n", ns.b, "link", "set", "lo", "up"}));
  ASSERT_TRUE(must({"ip", "-n", ns.a, "link", "add", "va", "type", "veth", "peer", "name", "vb", "netns", ns.b}));
  ASSERT_TRUE(must({"ip", "-n", ns.a, "addr", "add", "192.168.241.2/24", "dev", "va"}));
  ASSERT_TRUE(must({"ip", "-n", ns.b, "addr", "add", "192.168.241.1/24", "dev", "vb"}));
  ASSERT_TRUE(must({"ip", "-n", ns.a, "link", "set", "va", "up"}));
  ASSERT_TRUE(must({"ip", "-n", ns.b, "link", "set", "vb", "up"}));

  std::string keys;
  ASSERT_TRUE(must({"sh", "-c", "a=$(wg genkey); b=$(wg genkey); echo $a; echo $a | wg pubkey; echo $b; echo $b | wg pubkey"},
                   &keys));
  const auto key = split_lines(keys);
  ASSERT_EQ(key.size(), 4u);
  const auto peer_key_file = scratch_ / "peer.key";
  std::ofstream(peer_key_file) << key[2] << "\n";

  // The peer: a userspace WireGuard device in the second namespace.
  ASSERT_TRUE(must({"ip", "netns", "exec", ns.b, "wireguard-go", peer_if}));
  ASSERT_TRUE(must({"ip", "netns", "exec", ns.b, "wg", "set", peer_if, "private-key", peer_key_file.string(),
                    "listen-port", "51820", "peer", key[1], "allowed-ips", "10.9.0.2/32"}));
  ASSERT_TRUE(must({"ip", "-n", ns.b, "addr", "add", "10.9.0.1/24", "dev", peer_if}));
  ASSERT_TRUE(must({"ip", "-n", ns.b, "link", "set", peer_if, "up"}));

  auto inner = run({"ip", "netns", "exec", ns.a, "env", std::string(kInner) + "=1",
                    "VORNEL_NETNS_KEY=" + key[0], "VORNEL_NETNS_PEER=" + key[3],
                    std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=TunnelInNamespace.*"});
  ASSERT_TRUE(inner.ok()) << inner.error();
  EXPECT_EQ(inner->exit_code, 0) << inner->stdout_text << inner->stderr_text;
  EXPECT_THAT(inner->stdout_text, HasSubstr("[  PASSED  ] 1 test."));
  EXPECT_THAT(inner->stdout_text, ::testing::Not(HasSubstr("SKIPPED")));
}

class TunnelInNamespace : public VpnTest {
 protected:
  void SetUp() override {
    if (env(kInner).empty()) GTEST_SKIP() << "runs only inside the namespace that TunnelBetweenNamespaces creates";
    use_tools({"pkexec"}, true);  // pass-through pkexec, then the real tools
    ::unsetenv("FAKE_WG_RECORD");
  }
  std::string config() const {
    return fmt::format(
        "[Interface]\nPrivateKey = {}\nAddress = 10.9.0.2/24\n\n[Peer]\nPublicKey = {}\nAllowedIPs = 10.9.0.1/32\n"
        "Endpoint = 192.168.241.1:51820\nPersistentKeepalive = 25\n",
        env("VORNEL_NETNS_KEY"), env("VORNEL_NETNS_PEER"));
  }
  // The first echo also waits for the handshake.
  Json ping_peer() {
    Json reply;
    for (int attempt = 0; attempt < 5 && !reply.is_number(); ++attempt) reply = call("vpn_ping_host", {{"host", "10.9.0.1"}}).value();
    return reply;
  }
};

TEST_F(TunnelInNamespace, TrafficCrossesTheTunnelUntilItIsStopped) {
  ASSERT_EQ(call("vpn_check_available").value().at("available"), true);
  auto up = call("vpn_start", {{"config", config()}});
  ASSERT_TRUE(up.ok()) << up.error();
  EXPECT_TRUE(tunnel_interface_exists(interfaces_));
  EXPECT_EQ(status(), "connected");
  EXPECT_TRUE(ping_peer().is_number());
  EXPECT_EQ(call("vpn_check_stale").value(), Json(true));

  // A second start cannot bring up what is up, and must not take the live file with it.
  auto again = call("vpn_start", {{"config", config()}});
  ASSERT_FALSE(again.ok());
  EXPECT_THAT(again.error(), StartsWith("Tunnel start failed (exit Some(1)): "));
  EXPECT_THAT(again.error(), HasSubstr("already exists"));
  EXPECT_TRUE(std::filesystem::exists(conf_path()));

  // Without its file there is nothing to hand the tool: not stopped.
  std::filesystem::remove(conf_path());
  auto orphan = call("vpn_stop");
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error(), "Failed to invoke pkexec wg-quick down: cannot open " + conf_path().string() +
                                ": No such file or directory (os error 2)");
  EXPECT_TRUE(tunnel_interface_exists(interfaces_));
  EXPECT_EQ(status(), "connected");
  ASSERT_FALSE(call("vpn_start", {{"config", config()}}).ok());  // puts the file back

  ASSERT_TRUE(call("vpn_stop").ok());
  EXPECT_FALSE(tunnel_interface_exists(interfaces_));
  EXPECT_FALSE(std::filesystem::exists(conf_path()));
  EXPECT_EQ(status(), "idle");
  EXPECT_TRUE(ping_peer().is_null());

  // A tunnel left by an earlier run of the program: the reset takes it down before the file goes.
  ASSERT_TRUE(call("vpn_start", {{"config", config()}}).ok());
  restart_shell();
  EXPECT_EQ(status(), "idle");
  EXPECT_EQ(call("vpn_check_stale").value(), Json(true));
  EXPECT_EQ(call("vpn_cleanup_stale").value(), Json(nullptr));
  EXPECT_FALSE(tunnel_interface_exists(interfaces_));
  EXPECT_FALSE(std::filesystem::exists(conf_path()));
  EXPECT_EQ(call("vpn_check_stale").value(), Json(false));
}

}  // namespace
}  // namespace vornel
