/*
 * Checks the game table reader at two levels. parse_game_table turns JSON text into a map of
 * entries or an error, and a single bad row fails the whole text. LazyGameTable puts that parse
 * off until it is first needed, then keeps the outcome, and shows a failed parse as an empty
 * table. The last two tests turn to the embedded text: one looks up rows through a lazy table, the
 * other checks the raw text at both ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activity/game_table.h"

namespace vornel {
namespace {

struct Accepted {
  std::string text;
  std::string key;
  GameEntry entry;
};

TEST(GameTableReader, AcceptsBothRowFormsAndSkipsUnknownMembers) {
  // A missing icon and a null icon both read as no icon. Unknown members are skipped with all they
  // contain, so the `name` and `id` nested inside them must not reach the entry. When a key is
  // repeated the last row wins, which leaves one entry. JSON whitespace after the end is allowed.
  const Accepted cases[] = {
      {R"({"a.exe": {"name": "A", "id": "1"}})", "a.exe", {"A", "1", std::nullopt}},
      {R"({"a.exe": {"name": "A", "id": "1", "icon": null, "extra": [1, {"name": 2}, [true]]}})", "a.exe",
       {"A", "1", std::nullopt}},
      {R"({"a.exe": {"icon": "ff", "id": "1", "name": "A"}})", "a.exe", {"A", "1", "ff"}},
      {R"({"a.exe": {"name": "A", "more": {"id": 5, "name": null}, "id": "1"}})", "a.exe", {"A", "1", std::nullopt}},
      {R"({"a.exe": ["A", "1", null]})", "a.exe", {"A", "1", std::nullopt}},
      {R"({"a.exe": ["A", "1", "ff"]})", "a.exe", {"A", "1", "ff"}},
      {"{\"a.exe\": [\"A\", \"1\", null]} \t\r\n", "a.exe", {"A", "1", std::nullopt}},
      {R"({"a.exe": ["A", "1", null], "a.exe": ["B", "2", null]})", "a.exe", {"B", "2", std::nullopt}},
      {R"({"füngiman.exe": {"name": "Fungiman", "id": "1", "icon": "ab"}})", "füngiman.exe", {"Fungiman", "1", "ab"}},
  };
  for (const auto& c : cases) {
    auto table = parse_game_table(c.text);
    ASSERT_TRUE(table.ok()) << c.text << ": " << table.error();
    ASSERT_EQ(table->size(), 1u) << c.text;
    const GameEntry& entry = table->at(c.key);
    EXPECT_EQ(entry.name, c.entry.name) << c.text;
    EXPECT_EQ(entry.id, c.entry.id) << c.text;
    EXPECT_EQ(entry.icon, c.entry.icon) << c.text;
  }
  // A table without rows is valid, unlike the empty text refused further down.
  EXPECT_TRUE(parse_game_table("{}").ok());
}

TEST(GameTableReader, OneBadRowOrTrailingTextEmptiesTheWholeTable) {
  const std::string good = R"("ok.exe": {"name": "Ok", "id": "1"})";
  // Repeating a member inside a row is an error, although repeating a whole row is not. The array
  // form needs exactly three elements, so a missing icon has to be written as null there.
  const std::string rows[] = {
      R"(["A", "1"])",
      R"(["A", "1", null, null])",
      R"(["A"])",
      R"([])",
      R"({"name": "A"})",
      R"({"id": "1"})",
      R"({"name": "A", "id": 1})",
      R"({"name": "A", "id": "1", "id": "2"})",
      R"({"name": "A", "name": "B", "id": "1"})",
      R"({"name": "A", "id": "1", "icon": null, "icon": "ff"})",
      R"({"name": "A", "id": "1", "icon": 7})",
      R"({"name": null, "id": "1"})",
      R"({"name": ["A"], "id": "1"})",
      R"({"name": {"A": 1}, "id": "1"})",
      R"(["A", 1, null])",
      R"(["A", "1", ["ff"]])",
      R"(["A", "1", {"ff": 1}])",
      R"("A")",
      R"(12)",
      R"(true)",
      R"(null)",
  };
  for (const auto& row : rows) {
    // The good row comes first, so it has already been read when the bad one fails; it must not
    // survive in the result.
    const std::string text = "{" + good + ", \"bad.exe\": " + row + "}";
    EXPECT_FALSE(parse_game_table(text).ok()) << text;
    LazyGameTable table(text);
    EXPECT_TRUE(table.get().empty()) << text;
  }
  // The last text ends in a form feed, which JSON does not count as whitespace, so it is refused
  // as trailing text.
  const std::string documents[] = {
      "{" + good + "} x", "{" + good + "}}", "{" + good + "},", "{" + good, "[" + good + "]", "\"text\"", "", "nope",
      "{" + good + "}\f",
  };
  for (const auto& text : documents) {
    EXPECT_FALSE(parse_game_table(text).ok()) << text;
    LazyGameTable table(text);
    EXPECT_TRUE(table.get().empty()) << text;
  }
}

TEST(GameTableReader, ParsesOnFirstUseAndOnlyOnce) {
  LazyGameTable table(R"({"a.exe": ["A", "1", null]})");
  // Making the table does not parse it. The two lookups and the get() that follow share one load,
  // and a key that is not found does not start another.
  EXPECT_FALSE(table.loaded());
  ASSERT_NE(table.find("a.exe"), nullptr);
  EXPECT_EQ(table.find("b.exe"), nullptr);
  table.get();
  EXPECT_EQ(table.loads(), 1);

  // A failed parse counts as the one load: later lookups find nothing and do not try again.
  LazyGameTable broken("{");
  EXPECT_EQ(broken.find("a.exe"), nullptr);
  EXPECT_EQ(broken.find("a.exe"), nullptr);
  EXPECT_EQ(broken.loads(), 1);
}

TEST(GameTableReader, AFailedLoadKeepsTheReadersError) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"a.exe": ["A", "1"]})", "invalid game table: expected struct GameEntry with 3 elements"},
      {R"({"a.exe": 5})", "invalid game table: expected struct GameEntry"},
  };
  for (const auto& [text, error] : cases) {
    LazyGameTable table(text);
    // get() comes first so that the load has happened before its error and count are read.
    EXPECT_TRUE(table.get().empty());
    EXPECT_EQ(table.load_error(), error);
    EXPECT_EQ(table.loads(), 1);
  }
  LazyGameTable good(R"({"a.exe": ["A", "1", null]})");
  EXPECT_EQ(good.load_error(), "");
  EXPECT_EQ(good.get().size(), 1u);
}

TEST(BuiltinGameTable, HoldsTheTellingRows) {
  struct Row {
    std::string key;
    std::string name;
    bool has_icon;
  };
  const Row rows[] = {
      {"overwatch.exe", "Overwatch", true},
      {"wow.exe", "World of Warcraft", true},
      {"wow-64.exe", "World of Warcraft", true},
      {"might and magic x legacy.exe", "Might & Magic X - Legacy", false},
      {"client.jar", "Frontier", true},
      {"füngiman.exe", "Fungiman", true},
      {"launcher.exe", "Total War: WARHAMMER", true},
      {"slaythespire2.exe", "Slay the Spire 2", true},
  };
  // A table of its own over the embedded text, so the process-wide builtin_game_table() is not
  // used here.
  LazyGameTable table(embedded_game_table_text());
  for (const auto& row : rows) {
    const GameEntry* entry = table.find(row.key);
    ASSERT_NE(entry, nullptr) << row.key;
    EXPECT_EQ(entry->name, row.name);
    EXPECT_EQ(entry->icon.has_value(), row.has_icon) << row.key;
  }
  // Two program names can belong to one game, and then both rows carry the same id.
  EXPECT_EQ(table.find("wow.exe")->id, table.find("wow-64.exe")->id);
}

TEST(BuiltinGameTable, RunsFromOverwatchToSlayTheSpire2InTextOrder) {
  const std::string_view text = embedded_game_table_text();
  EXPECT_TRUE(text.starts_with("{\n  \"overwatch.exe\": {\n    \"name\": \"Overwatch\",\n"));
  EXPECT_TRUE(text.ends_with("\n  }\n}"));
  // Row keys are indented by two spaces and their members by four, so this pattern matches only
  // row keys, and the last match is the last row. The 24 characters compared run from the line
  // break to the space after the colon.
  const auto last = text.rfind("\n  \"");
  EXPECT_EQ(text.substr(last, 24), "\n  \"slaythespire2.exe\": ");
  EXPECT_NE(text.find("\"füngiman.exe\""), std::string_view::npos);
}

}  // namespace
}  // namespace vornel
