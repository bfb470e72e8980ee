/*
 * Checks how the names of running programs become a list of detected games. A name is taken from a
 * process entry, lower-cased, held against exclusion rules and then looked up in a table whose
 * values fill the reply. The early tests feed names and a small table straight to the functions,
 * the middle ones build a fake process folder, and the last starts real processes and asks through
 * the command dispatcher. In that last path the answer arrives only when the posted main-thread
 * work is run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "activity/proc_fs.h"
#include "activity/process_scanner.h"
#include "base/text.h"
#include "platform/text_case.h"
#include "fake_proc.h"
#include "main/dispatcher.h"
#include "shell_fixture.h"
#include "spawned_process.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Joins the table's name and the process's own spelling into one string, so a single comparison
// covers both, and keeps the order of the list.
std::vector<std::string> detected_names(const std::vector<DetectedGame>& games) {
  std::vector<std::string> out;
  for (const auto& g : games) out.push_back(g.name + " <- " + g.exe_name);
  return out;
}

// A stem is the lower-cased name without its ".exe" ending. The near misses mark where each rule
// stops: "launcher" is excluded but "launchers" is not, "vcredist_x86" is but "xvcredist" is not,
// and "oalinst" is but "oalinst2" is not. "mycrashsender" shows the one text that counts anywhere
// in the stem.
TEST(ProcessExclusion, MatchesWordsPrefixesTheExactRuleAndTheSubstring) {
  struct Case {
    std::string stem;
    bool excluded;
  };
  const Case cases[] = {
      {"launcher", true},           {"_launcher", true},           {"game", true},
      {"setup", true},              {"client", true},              {"crashpad_handler", true},
      {"config", true},             {"vc_redist.x86", true},       {"vcredist_x86", true},
      {"dotnetfx40_full_x86_x64", true}, {"unitycrashhandler64", true}, {"ue4prereqsetup_x64", true},
      {"oalinst", true},            {"crashsender1301", true},     {"mycrashsender", true},
      {"oalinst2", false},          {"client.jar", false},         {"", false},
      {"launchers", false},         {"overwatch", false},          {"xvcredist", false},
      {"Launcher", false},  // callers lower-case first
  };
  // The stem is printed in quotes so that a failure on the empty one can be seen.
  for (const auto& c : cases) EXPECT_EQ(is_excluded_stem(c.stem), c.excluded) << '"' << c.stem << '"';
}

// Rows that the exclusion rules make unreachable, next to reachable ones.
constexpr std::string_view kTable = R"({
  "overwatch.exe": {"name": "Overwatch", "id": "356875221078245376", "icon": "0e315bc7cf91ffd37da99a4cf83564af"},
  "factorio.exe": {"name": "Factorio", "id": "356875221078245377", "icon": null},
  "game.exe": ["Generic", "356875221078245378", null],
  "setup.exe": ["Generic", "356875221078245378", null],
  "launcher.exe": ["Total War: WARHAMMER", "356875221078245379", null],
  "_launcher.exe": ["Generic", "356875221078245378", null],
  "client.exe": ["Generic", "356875221078245378", null],
  "client.jar": ["Frontier", "356875221078245380", null],
  "oalinst.exe": ["Generic", "356875221078245378", null],
  "oalinst2.exe": ["Sound Check", "356875221078245381", null],
  "crashsender1301.exe": ["Generic", "356875221078245378", null],
  "vc_redist.x86.exe": ["Generic", "356875221078245378", null],
  "unitycrashhandler64.exe": ["Generic", "356875221078245378", null],
  "wow.exe": ["World of Warcraft", "356875221078245382", null],
  "wow-64.exe": ["World of Warcraft", "356875221078245382", null],
  "wow classic.exe": ["World of Warcraft", "356875221078245383", null],
  "füngiman.exe": ["Fungiman", "356875221078245384", null],
  "game.bin.exe": ["Binary Game", "356875221078245385", null]
})";

TEST(DetectGames, LooksUpTheLowerCasedNameAfterTheExclusionRules) {
  struct Case {
    std::vector<std::string> processes;
    std::vector<std::string> found;
  };
  // "Factorio" finds the "factorio.exe" row, so a name without the ending is also tried with it,
  // while "client.jar" finds its own row although "client" is excluded. Results follow the process
  // order, not the table's: the last case lists Factorio first. The four wow processes give one
  // result, the first seen; "wow classic.exe" has another id but the same name, so the name
  // decides what is a duplicate.
  const Case cases[] = {
      {{"Overwatch.exe"}, {"Overwatch <- Overwatch.exe"}},
      {{"Factorio"}, {"Factorio <- Factorio"}},
      {{"GAME.EXE", "Setup.exe", "Launcher", "_launcher.exe", "client", "Client.exe"}, {}},
      {{"UnityCrashHandler64.exe", "vc_redist.x86.exe", "CrashSender1301.exe", "oalinst.exe"}, {}},
      {{"oalinst2.exe"}, {"Sound Check <- oalinst2.exe"}},
      {{".exe"}, {}},
      {{"client.jar"}, {"Frontier <- client.jar"}},
      {{"Füngiman.exe"}, {"Fungiman <- Füngiman.exe"}},
      {{"FÜNGIMAN.EXE"}, {"Fungiman <- FÜNGIMAN.EXE"}},
      {{"wow.exe", "wow-64.exe", "wow.exe", "WoW Classic.exe"}, {"World of Warcraft <- wow.exe"}},
      {{"game.bin"}, {"Binary Game <- game.bin"}},
      {{"factorio.exe.exe", "Factorio.EXE.bak", "overwatch\xFF.exe", ""}, {}},
      {{"bash", "Factorio", "Overwatch.exe", "factorio.exe"}, {"Factorio <- Factorio", "Overwatch <- Overwatch.exe"}},
  };
  // One table serves all the cases, so a lookup must leave it fit for the next one.
  LazyGameTable table(kTable);
  for (const auto& c : cases) {
    EXPECT_EQ(detected_names(detect_games(c.processes, table)), c.found) << ::testing::PrintToString(c.processes);
  }
}

TEST(DetectGames, RecordsCarryTheTableValuesInTheirKeyOrder) {
  LazyGameTable table(kTable);
  // The third name holds a broken UTF-8 sequence. It must match no row and must not disturb the
  // two before it.
  const auto games = detect_games({"Overwatch.exe", "Factorio", "bad\xC3(.exe"}, table);
  ASSERT_EQ(games.size(), 2u);
  // Comparing the dumped text, not the parsed values, also fixes the key order: name, exe_name,
  // id, icon.
  EXPECT_EQ(to_json(games[0]).dump(), R"({"name":"Overwatch","exe_name":"Overwatch.exe","id":"356875221078245376",)"
                                      R"("icon":"0e315bc7cf91ffd37da99a4cf83564af"})");
  // exe_name keeps the process's spelling, "Factorio", not the row's key "factorio.exe". An icon
  // without a value stays in the record as null.
  EXPECT_EQ(to_json(games[1]).dump(), R"({"name":"Factorio","exe_name":"Factorio","id":"356875221078245377","icon":null})");
  // Text after the closing brace makes the table unreadable. Detection then finds nothing and
  // reports no error to its caller.
  LazyGameTable unloadable("{} trailing");
  EXPECT_TRUE(detect_games({"Overwatch.exe"}, unloadable).empty());
}

TEST(ProcessText, ReplacesInvalidBytesAndLowerCasesEveryLetter) {
  struct Case {
    std::string in;
    std::string decoded;
  };
  // Each broken piece becomes one U+FFFD, the bytes EF BF BD. A sequence that starts well but is
  // cut short counts as one piece, so F0 9F 98 gives one mark. ED A0 80 is a surrogate and F4 90
  // 80 80 lies above U+10FFFF; neither can start a valid sequence, so each byte gets its own mark,
  // three and four. The literals are split after an escape because a following "b" would be read
  // as another hex digit.
  const Case decoded[] = {
      {"Overwatch.exe", "Overwatch.exe"},
      {"F\xC3\xBCngiman", "F\xC3\xBCngiman"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : decoded) EXPECT_EQ(decode_utf8_lossy(c.in), c.decoded) << c.in;

  // Here the second field holds the expected lower-case text. Accented Latin, Greek and Cyrillic
  // letters must change too, or a game with such a name would miss its row.
  const Case lowered[] = {
      {"GAME.EXE", "game.exe"},
      {"FÜNGIMAN.EXE", "füngiman.exe"},
      {"ÀÉÎÕÜ Ωmega Ŝtar", "àéîõü ωmega ŝtar"},
      {"ИГРА.exe", "игра.exe"},
      {"already lower 123 _-.", "already lower 123 _-."},
  };
  for (const auto& c : lowered) EXPECT_EQ(lowercase_utf8(c.in), c.decoded) << c.in;
}

// Linux cuts a process's comm to 15 bytes, so a name of that length may be incomplete. It is then
// replaced by the file name of the first command-line argument, provided that this begins with the
// cut name.
TEST(ProcessNames, TakesACutNameWholeFromTheCommandLine) {
  struct Case {
    std::string comm;
    std::string cmdline;
    std::string name;
  };
  using namespace std::string_literals;
  // "Might and Magic" is exactly 15 bytes and grows to the full file name, after either kind of
  // slash. With wine as the first argument nothing fits and comm stays, even though the second
  // argument would fit. "short" has 5 bytes, so it is complete and "shortcut-and-more.exe" must
  // not replace it. The s suffix keeps the text after the first NUL, which a plain literal would
  // lose.
  const Case cases[] = {
      {"Might and Magic", "/games/Might and Magic X Legacy.exe\0-windowed\0"s, "Might and Magic X Legacy.exe"},
      {"CivilizationVI_", "C:\\Games\\Civ\\CivilizationVI_DX12.exe\0"s, "CivilizationVI_DX12.exe"},
      {"Might and Magic", "Might and Magic X Legacy.exe"s, "Might and Magic X Legacy.exe"},
      {"Might and Magic", "/usr/bin/wine\0C:\\Might and Magic X Legacy.exe\0"s, "Might and Magic"},
      {"renamed-worker1", "/usr/bin/some-other-program\0"s, "renamed-worker1"},
      {"Might and Magic", ""s, "Might and Magic"},
      {"Might and Magic", "/games/Might and Magic\0"s, "Might and Magic"},
      {"short", "/games/shortcut-and-more.exe\0"s, "short"},
      {"Overwatch.exe", "C:\\Overwatch\\Overwatch.exe\0"s, "Overwatch.exe"},
  };
  // The test's own process id in the folder name keeps runs at the same time apart.
  test_support::FakeProc proc(std::filesystem::temp_directory_path() /
                              ("vornel-names-" + std::to_string(::getpid())));
  int pid = 10;
  for (const auto& c : cases) {
    // Every case gets a fresh number, starting at 11, so an earlier case's entry can't answer for
    // a later one.
    proc.set_name(++pid, c.comm, c.cmdline);
    EXPECT_EQ(process_name(proc.root(), pid).value_or("<none>"), c.name) << c.comm;
  }
  // A process can end between listing and reading; an entry that isn't there gives no name.
  EXPECT_FALSE(process_name(proc.root(), 99999).has_value());
}

TEST(ProcessNames, ScansEveryNumericEntryOfTheRoot) {
  test_support::FakeProc proc(std::filesystem::temp_directory_path() /
                              ("vornel-scan-" + std::to_string(::getpid())));
  proc.set_name(41, "Overwatch.exe", "C:\\Overwatch.exe");
  proc.set_name(42, "Might and Magic", "/g/Might and Magic X Legacy.exe");
  proc.set_name(43, "bash", "/bin/bash");
  // Neither folder is a process entry. "44x" begins with digits, so reading only the leading
  // number would wrongly accept it.
  std::filesystem::create_directories(proc.root() / "self");
  std::filesystem::create_directories(proc.root() / "44x");
  // Uses the built-in table, so the expected names below depend on its rows and not on kTable.
  LazyGameTable table(embedded_game_table_text());
  EXPECT_THAT(detected_names(get_running_games(proc.root(), table)),
              UnorderedElementsAre("Overwatch <- Overwatch.exe",
                                   "Might & Magic X - Legacy <- Might and Magic X Legacy.exe"));
}

class RunningGamesCommand : public ShellTest {
 protected:
  // Answered from the pool, through the main thread.
  Json call() {
    Json value;
    // The callback writes to a local by reference, so the posted answer has to run before this
    // method returns. ASSERT_TRUE is allowed inside because the lambda returns nothing; a failure
    // there leaves the value null.
    const bool taken = dispatch_command(*shell_, "get_running_games", Json::object(), [&](Result<Json> r) {
      ASSERT_TRUE(r.ok());
      value = *r;
    });
    EXPECT_TRUE(taken);
    // Exactly one posted task is expected, within ten seconds.
    EXPECT_EQ(fake_.run_posted(1, std::chrono::seconds(10)), 1u);
    return value;
  }
};

std::vector<std::string> exe_names(const Json& reply) {
  std::vector<std::string> names;
  for (const auto& game : reply) names.push_back(game["exe_name"].get<std::string>());
  return names;
}

TEST_F(RunningGamesCommand, FindsRealProcessesUnderTableNames) {
  using test_support::SpawnedProcess;
  // Declared before the processes, so it is released only after all of them have been destroyed.
  test_support::GameProcessLock lock;
  SpawnedProcess overwatch(scratch_, "Overwatch.exe");
  SpawnedProcess factorio(scratch_, "Factorio");
  SpawnedProcess long_name(scratch_, "Might and Magic X Legacy.exe");
  SpawnedProcess wow(scratch_, "wow.exe");
  SpawnedProcess wow64(scratch_, "wow-64.exe");
  SpawnedProcess fungiman(scratch_, "Füngiman.exe");
  // The last two have excluded names, and the two wow processes share one table name, so eight
  // processes give five results.
  SpawnedProcess launcher(scratch_, "Launcher");
  SpawnedProcess setup(scratch_, "Setup.exe");

  const Json reply = call();
  ASSERT_TRUE(reply.is_array());
  std::vector<std::string> names = exe_names(reply);
  // Which of the two World of Warcraft processes is listed first is the process list's order.
  const auto wow_name = std::find_if(names.begin(), names.end(), [](const auto& n) { return n.starts_with("wow"); });
  // Stops here if there is no match, since the iterator is dereferenced next.
  ASSERT_NE(wow_name, names.end());
  EXPECT_THAT(*wow_name, ::testing::AnyOf("wow.exe", "wow-64.exe"));
  *wow_name = "wow";
  EXPECT_THAT(names, UnorderedElementsAre("Overwatch.exe", "Factorio", "Might and Magic X Legacy.exe", "wow",
                                          "Füngiman.exe"));
  for (const auto& game : reply) {
    if (game["exe_name"] == "Might and Magic X Legacy.exe") {
      EXPECT_EQ(game.dump(), R"({"name":"Might & Magic X - Legacy","exe_name":"Might and Magic X Legacy.exe",)"
                             R"("id":"475662214453126376","icon":null})");
    }
  }

  // The second call has to read the processes anew; a remembered list would still hold the stopped
  // one.
  overwatch.stop();
  EXPECT_THAT(exe_names(call()), ::testing::Not(::testing::Contains("Overwatch.exe")));
}

}  // namespace
}  // namespace vornel
