/*
 * Parses JSON text into a Json value with a bound on nesting, after repairing surrogate escapes
 * the parser would reject. read_json first runs replace_lone_surrogate_escapes, then feeds the
 * text to the library's SAX parser, whose events pass through BoundedSax into the library's tree
 * builder. BoundedSax counts open arrays and objects; a false from an event ends the parse, and
 * its flag then tells a depth refusal from a syntax error.
 */
#include "base/json_reader.h"

#include <fmt/core.h>

namespace vornel {

namespace {

// The library's own tree builder, refusing to open a level past the bound. Refusing stops the
// parse at once, so a deep text costs no more than its first levels.
class BoundedSax {
 public:
  // The false turns exceptions off in the tree builder, so a syntax error comes back as a false
  // result. The builder writes into root by reference, so root must outlive this object.
  BoundedSax(Json& root, std::size_t max_depth) : dom_(root, false), max_depth_(max_depth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool key(Json::string_t& value) { return dom_.key(value); }
  // enter runs first, so a refused level never reaches the tree.
  bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
  bool end_object() {
    // Depth counts the levels open now, not those seen: with a bound of 2, [[1],[2]] passes, while
    // [[[ is refused at its third bracket.
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

  bool too_deep() const { return too_deep_; }

 private:
  bool enter() {
    // With a bound of 0 every array or object is refused and plain values still parse.
    if (depth_ == max_depth_) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, if there is one.
std::optional<char32_t> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int digit = hex_value(text[k]);
    if (digit < 0) return std::nullopt;
    // For "d83d" the value goes 13, 216, 3459, 55357, which is 0xD83D.
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

}  // namespace

// Scans from backslash to backslash. Bytes before copied are already in out; nothing is allocated
// until the first lone surrogate, and the stretch between two replacements is appended in one
// piece.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text) {
  constexpr std::size_t kEscape = 6;
  std::optional<std::string> out;
  std::size_t copied = 0;
  std::size_t at = text.find('\\');
  while (at != std::string_view::npos) {
    const auto unit = escaped_unit(text, at);
    // Any other escape is two bytes; skipping both keeps "\\u" (an escaped backslash) apart.
    std::size_t length = 2;
    bool lone = false;
    if (unit) {
      length = kEscape;
      if (is_high_surrogate(*unit)) {
        const auto next = escaped_unit(text, at + kEscape);
        lone = !next || !is_low_surrogate(*next);
        if (!lone) length += kEscape;
      } else {
        lone = is_low_surrogate(*unit);
      }
    }
    if (lone) {
      if (!out) out.emplace().reserve(text.size());
      out->append(text.substr(copied, at - copied));
      out->append("\\ufffd");
      copied = at + kEscape;
    }
    at = text.find('\\', at + length);
  }
  if (out) out->append(text.substr(copied));
  return out;
}

Result<Json> read_json(std::string_view text, std::size_t max_depth) {
  const auto repaired = replace_lone_surrogate_escapes(text);
  // A view into repaired, which must stay alive until the parse ends.
  const std::string_view input = repaired ? std::string_view(*repaired) : text;
  Json value;
  BoundedSax sax(value, max_depth);
  if (Json::sax_parse(input.begin(), input.end(), &sax)) return value;
  if (sax.too_deep()) return fail(fmt::format("nested deeper than {} levels", max_depth));
  return fail(std::string(kNotJson));
}

}  // namespace vornel
