// Fails the build when the generated game table leaves its form or its bounds: the reader in the
// program accepts any strings, so the bounds hold only because the text keeps them.
//   game_table_check <game_table.json>
#include <fmt/core.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "activity/game_table.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/text_case.h"

namespace {

using vornel::Json;

// Key lengths count bytes, while name lengths count code points.
constexpr std::size_t kShortestKey = 5;
constexpr std::size_t kLongestKey = 67;
constexpr long kShortestName = 2;
constexpr long kLongestName = 85;

// Collects problems instead of stopping at the first, so that one run can list the faults of many
// rows.
struct Check {
  std::vector<std::string> problems;
  void fail(std::string text) { problems.push_back(std::move(text)); }
};

// True for an empty text, so callers have to check the length themselves.
bool all_of(const std::string& text, bool (*accept)(char)) {
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

bool is_valid_utf8(const std::string& text) { return vornel::decode_utf8_lossy(text) == text; }

// Code points of valid UTF-8: every byte that does not continue a sequence starts one.
long code_point_count(const std::string& text) {
  long count = 0;
  // Continuation bytes have the form 10xxxxxx. In "é", stored as C3 A9, C3 is counted and A9 is
  // not, which gives 1.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

void check_key(const std::string& key, Check& check) {
  if (key.size() < kShortestKey || key.size() > kLongestKey) {
    check.fail(fmt::format("key \"{}\" has {} bytes, expected {} to {}", key, key.size(), kShortestKey, kLongestKey));
  }
  if (!is_valid_utf8(key) || vornel::lowercase_utf8(key) != key) check.fail(fmt::format("key \"{}\" is not lower case", key));
}

void check_name(const std::string& key, const Json& name, Check& check) {
  if (!name.is_string()) return check.fail(fmt::format("row \"{}\": name is not a string", key));
  const auto& text = name.get_ref<const std::string&>();
  const long characters = code_point_count(text);
  if (characters < kShortestName || characters > kLongestName) {
    check.fail(fmt::format("row \"{}\": name has {} characters, expected {} to {}", key, characters, kShortestName,
                           kLongestName));
    return;
  }
  if (vornel::leading_whitespace_length(text) > 0 || vornel::trailing_whitespace_length(text) > 0) {
    check.fail(fmt::format("row \"{}\": name has blanks at its ends", key));
  }
}

// The ban on a leading zero also matters for id_less, whose comparison by length is numeric only
// without one.
void check_id(const std::string& key, const Json& id, Check& check) {
  if (!id.is_string()) return check.fail(fmt::format("row \"{}\": id is not a string", key));
  const auto& text = id.get_ref<const std::string&>();
  if (text.size() < 18 || text.size() > 19 || !all_of(text, is_digit) || text.front() == '0') {
    check.fail(fmt::format("row \"{}\": id \"{}\" is not 18 or 19 decimal digits", key, text));
  }
}

void check_icon(const std::string& key, const Json& icon, Check& check) {
  if (icon.is_null()) return;
  if (!icon.is_string() || icon.get_ref<const std::string&>().size() != 32 ||
      !all_of(icon.get_ref<const std::string&>(), is_lower_hex)) {
    check.fail(fmt::format("row \"{}\": icon is neither null nor 32 lower-case hexadecimal characters", key));
  }
}

// Orders decimal strings by value without converting them: the shorter is smaller, and equal
// lengths compare digit by digit. So "99" comes before "100", which a plain string comparison
// would reverse.
bool id_less(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Relies on Json keeping members in the order of the text. Comparing the whole list also catches
// extra and missing members.
bool has_members_in_order(const Json& row) {
  static const std::vector<std::string> expected = {"name", "id", "icon"};
  if (!row.is_object()) return false;
  std::vector<std::string> members;
  for (const auto& [member, value] : row.items()) members.push_back(member);
  return members == expected;
}

void check_rows(const Json& table, Check& check) {
  // Empty at first, and no id is shorter than that, so the first row cannot fail the order check.
  std::string previous_id;
  for (const auto& [key, row] : table.items()) {
    check_key(key, check);
    if (!has_members_in_order(row)) {
      check.fail(fmt::format("row \"{}\" is not an object of name, id and icon, in this order", key));
      // The checks below index the members of a const row directly, which is allowed only if they
      // exist.
      continue;
    }
    check_name(key, row["name"], check);
    check_id(key, row["id"], check);
    check_icon(key, row["icon"], check);
    // Such an id has already been reported; skipping it leaves the last usable id as the one to
    // compare with.
    if (!row["id"].is_string()) continue;
    const auto& id = row["id"].get_ref<const std::string&>();
    // Equal neighbours pass: only an id smaller than the one before it is a problem.
    if (id_less(id, previous_id)) check.fail(fmt::format("row \"{}\": ids are not in ascending order", key));
    previous_id = id;
  }
}

void check_text(const std::string& text, Check& check) {
  std::set<std::string> keys;
  std::size_t duplicates = 0;
  Json table;
  try {
    // The parsed object cannot hold a key twice, so repeats have to be counted while parsing.
    // Depth 1 limits this to the row keys, leaving out name, id and icon inside the rows. A key
    // that occurs three times adds 2. Returning true keeps every value.
    table = Json::parse(text, [&](int depth, Json::parse_event_t event, Json& parsed) {
      if (depth == 1 && event == Json::parse_event_t::key && !keys.insert(parsed.get<std::string>()).second) ++duplicates;
      return true;
    });
  } catch (const std::exception& e) {
    return check.fail(fmt::format("not JSON: {}", e.what()));
  }
  if (!table.is_object() || table.empty()) return check.fail("the table is not a non-empty object");
  if (duplicates > 0) check.fail(fmt::format("{} keys occur more than once", duplicates));
  // Writing the table out again and comparing bytes covers indentation, escapes and a final line
  // feed in one step. It also catches a member repeated within a row, which the count above does
  // not see.
  if (table.dump(2, ' ', false) != text) {
    check.fail("the text is not pretty-printed with two spaces, members in the order name, id, icon, "
               "non-ASCII as is and no line feed at the end");
  }
  check_rows(table, check);
  // The last test runs the program's own reader on the same text. Comparing row counts shows rows
  // that it would drop without an error.
  auto loaded = vornel::parse_game_table(text);
  if (!loaded) return check.fail(fmt::format("the program's reader rejects it: {}", loaded.error()));
  if (loaded->size() != table.size()) check.fail("the program's reader loads a different number of rows");
}

}  // namespace

// Exits with 2 for wrong usage and 1 for an unreadable file or any problem found, which is what
// stops the build.
int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: game_table_check <game_table.json>\n");
    return 2;
  }
  // Binary mode keeps carriage returns in the text, so the byte comparison can see them.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fmt::print(stderr, "game_table_check: cannot read {}\n", argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Check check;
  check_text(text, check);
  for (const auto& problem : check.problems) fmt::print(stderr, "game table: {}\n", problem);
  return check.problems.empty() ? 0 : 1;
}
