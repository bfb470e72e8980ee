/*
 * Turns the game table's JSON text into a map from row key to entry, and holds that map behind a
 * load that runs once. TableReader is a state machine driven by the JSON parser: events fill
 * entry_ and move where_ on, and the end of a row moves the entry into the map. An event that
 * returns false stops the parse, and parse_game_table then gives an error instead of a partial
 * map. LazyGameTable puts the parse off until get, which find and load_error also go through.
 */
#include "activity/game_table.h"

#include <array>

#include "base/json.h"

namespace vornel {

namespace {

// The first three values index seen_, so Name, Id and Icon must stay 0, 1 and 2. Other is 3, past
// its end, and is kept away from it.
enum class Member { Name, Id, Icon, Other };

Member member_of(std::string_view key) {
  if (key == "name") return Member::Name;
  if (key == "id") return Member::Id;
  if (key == "icon") return Member::Icon;
  return Member::Other;
}

// Builds the map straight from the reader's events: no document tree, and duplicate members
// inside a row are seen (a tree would keep only one of them).
class TableReader final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return scalar(Kind::Null, {}); }
  bool boolean(bool) override { return scalar(Kind::Other, {}); }
  bool number_integer(number_integer_t) override { return scalar(Kind::Other, {}); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Kind::Other, {}); }
  bool number_float(number_float_t, const string_t&) override { return scalar(Kind::Other, {}); }
  bool string(string_t& value) override { return scalar(Kind::String, value); }
  bool binary(binary_t&) override { return scalar(Kind::Other, {}); }

  bool start_object(std::size_t) override {
    if (skip_depth_ > 0) return ++skip_depth_, true;
    switch (where_) {
      case Where::Document:
        where_ = Where::Table;
        return true;
      case Where::RowValue:
        where_ = Where::RowObject;
        // The previous row's entry was moved from, so it is reset; otherwise a row without an icon
        // could keep a leftover one.
        entry_ = {};
        seen_ = {};
        return true;
      case Where::MemberValue:
        if (member_ != Member::Other) return error("struct GameEntry");
        return skip_depth_ = 1, true;
      default:
        return error("struct GameEntry");
    }
  }

  bool key(string_t& key) override {
    if (skip_depth_ > 0) return true;
    if (where_ == Where::Table) {
      row_key_ = key;
      where_ = Where::RowValue;
      return true;
    }
    member_ = member_of(key);
    if (member_ != Member::Other) {
      auto& seen = seen_[static_cast<std::size_t>(member_)];
      if (seen) return error("duplicate field `" + key + "`");
      seen = true;
    }
    where_ = Where::MemberValue;
    return true;
  }

  bool end_object() override {
    if (skip_depth_ > 0) return end_skipped();
    if (where_ == Where::Table) return where_ = Where::Done, true;
    // A missing icon is accepted in this form: the entry keeps the empty one from its reset.
    if (!seen_[0]) return error("missing field `name`");
    if (!seen_[1]) return error("missing field `id`");
    return insert_row();
  }

  bool start_array(std::size_t) override {
    if (skip_depth_ > 0) return ++skip_depth_, true;
    if (where_ == Where::MemberValue && member_ == Member::Other) return skip_depth_ = 1, true;
    if (where_ != Where::RowValue) return error("struct GameEntry");
    where_ = Where::RowArray;
    entry_ = {};
    elements_ = 0;
    return true;
  }

  bool end_array() override {
    if (skip_depth_ > 0) return end_skipped();
    // Here position stands in for the member name, so ["A","1",null] is complete but ["A","1"] is
    // refused: the icon may be null, not left out.
    if (elements_ < 3) return error("struct GameEntry with 3 elements");
    return insert_row();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (error_.empty()) error_ = e.what();
    return false;
  }

  GameMap take() { return std::move(map_); }
  const std::string& error_text() const { return error_; }

 private:
  enum class Where { Document, Table, RowValue, RowObject, MemberValue, RowArray, Done };
  enum class Kind { Null, String, Other };

  bool scalar(Kind kind, std::string_view value) {
    if (skip_depth_ > 0) return true;
    if (where_ == Where::MemberValue) return member_value(kind, value);
    if (where_ == Where::RowArray) return element(kind, value);
    return error("struct GameEntry");
  }

  bool member_value(Kind kind, std::string_view value) {
    where_ = Where::RowObject;
    switch (member_) {
      case Member::Name:
        return kind == Kind::String ? (entry_.name = value, true) : error("a string for `name`");
      case Member::Id:
        return kind == Kind::String ? (entry_.id = value, true) : error("a string for `id`");
      case Member::Icon:
        return set_icon(kind, value);
      case Member::Other:
        return true;
    }
    return true;
  }

  bool element(Kind kind, std::string_view value) {
    switch (elements_++) {
      case 0:
        return kind == Kind::String ? (entry_.name = value, true) : error("a string for `name`");
      case 1:
        return kind == Kind::String ? (entry_.id = value, true) : error("a string for `id`");
      case 2:
        return set_icon(kind, value);
      // The counter only rises, so a fourth element ends up here.
      default:
        return error("struct GameEntry with 3 elements");
    }
  }

  bool set_icon(Kind kind, std::string_view value) {
    if (kind == Kind::Null) return entry_.icon.reset(), true;
    if (kind == Kind::String) return entry_.icon = std::string(value), true;
    return error("a string or null for `icon`");
  }

  bool end_skipped() {
    if (--skip_depth_ == 0) where_ = Where::RowObject;
    return true;
  }

  bool insert_row() {
    // A repeated row key replaces the earlier row, so the last one wins. Both moved-from fields
    // are set again before their next use.
    map_.insert_or_assign(std::move(row_key_), std::move(entry_));
    where_ = Where::Table;
    return true;
  }

  bool error(std::string text) {
    error_ = "invalid game table: expected " + std::move(text);
    return false;
  }

  Where where_ = Where::Document;
  // Open brackets inside an unknown member's value, whose contents are ignored. For {"y":[2]} it
  // goes 1, 2, 1, 0, and at 0 the row carries on with its next member.
  int skip_depth_ = 0;
  std::string row_key_;
  GameEntry entry_;
  Member member_ = Member::Other;
  std::array<bool, 3> seen_{};
  int elements_ = 0;
  GameMap map_;
  std::string error_;
};

}  // namespace

Result<GameMap> parse_game_table(std::string_view text) {
  TableReader reader;
  // Strict: after the closing brace only whitespace may follow.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true);
  if (!ok) return fail(reader.error_text().empty() ? "invalid game table" : reader.error_text());
  return reader.take();
}

const GameMap& LazyGameTable::get() {
  // Concurrent first callers wait until the load has finished. A failed parse also uses up the one
  // run: map_ stays empty, the error is kept and nothing retries.
  std::call_once(once_, [this] {
    auto parsed = parse_game_table(text_);
    if (parsed) {
      map_ = std::move(*parsed);
    } else {
      load_error_ = parsed.error();
    }
    loads_.fetch_add(1);
  });
  return map_;
}

// Loads first, so an empty result means the parse succeeded, not that it has yet to run.
const std::string& LazyGameTable::load_error() {
  get();
  return load_error_;
}

// The pointer leads into this table's own map, so it must not outlive the table. It is null for an
// unknown key, and for every key after a failed load.
const GameEntry* LazyGameTable::find(std::string_view key) {
  const GameMap& map = get();
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace vornel
