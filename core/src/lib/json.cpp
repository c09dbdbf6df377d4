#include "lib/json.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/text.h"

namespace velmorant::json {

namespace {

// nesting_depth's count; `passed`, when given, gets the offset of the bracket that passed the limit.
size_t depth_of(std::string_view text, size_t limit, size_t* passed) {
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest && (deepest = depth) > limit) {
          if (passed) *passed = i;
          return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

}  // namespace

size_t nesting_depth(std::string_view text, size_t limit) { return depth_of(text, limit, nullptr); }

namespace {

// Printable ASCII but the quote and the backslash throughout: written as it stands. One pass
// without branches, which the compiler turns into vector code.
bool plain(const std::string& s) {
  unsigned char bad = 0;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    bad |= static_cast<unsigned char>(static_cast<unsigned char>(c - 0x20) >= 0x5F) |
           static_cast<unsigned char>(c == '"') | static_cast<unsigned char>(c == '\\');
  }
  return bad == 0;
}

template <class J>
void write_string(const std::string& s, std::string& out) {
  if (plain(s)) {
    out += '"';
    out += s;
    out += '"';
    return;
  }
  out += J(s).dump(-1, ' ', false, J::error_handler_t::replace);
}

template <class J>
bool is_number_text(const J& v) {
  return v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == NUMBER_TEXT;
}

// About the length of the value's text, so that the text is allocated once.
template <class J>
size_t estimate(const J& v, size_t indent, size_t level) {
  size_t lead = indent ? 1 + indent * (level + 1) : 0;
  switch (v.type()) {
    case J::value_t::string: return v.template get_ref<const std::string&>().size() + 2;
    case J::value_t::array: {
      size_t n = 2 + lead;
      for (const auto& item : v) n += estimate(item, indent, level + 1) + 1 + lead;
      return n;
    }
    case J::value_t::object: {
      size_t n = 2 + lead;
      for (const auto& [key, item] : v.items()) n += key.size() + 5 + lead + estimate(item, indent, level + 1);
      return n;
    }
    default: return 24;
  }
}

// Compact when indent is 0, else laid out as the library's pretty dump lays it out.
template <class J>
void write_value(const J& v, size_t indent, size_t level, std::string& out) {
  auto open = [&](char bracket) {
    out += bracket;
    if (indent) out += '\n';
  };
  auto next = [&](bool first) {
    if (!first) out += indent ? ",\n" : ",";
    if (indent) out.append(indent * (level + 1), ' ');
  };
  auto close = [&](char bracket) {
    if (indent) {
      out += '\n';
      out.append(indent * level, ' ');
    }
    out += bracket;
  };
  switch (v.type()) {
    case J::value_t::string: return write_string<J>(v.template get_ref<const std::string&>(), out);
    case J::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      open('[');
      bool first = true;
      for (const auto& item : v) {
        next(first);
        first = false;
        write_value(item, indent, level + 1, out);
      }
      close(']');
      return;
    }
    case J::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      open('{');
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        next(first);
        first = false;
        write_string<J>(key, out);
        out += indent ? ": " : ":";
        write_value(item, indent, level + 1, out);
      }
      close('}');
      return;
    }
    case J::value_t::binary:
      if (is_number_text(v)) {
        const auto& text = v.get_binary();
        out.append(text.begin(), text.end());
        return;
      }
      [[fallthrough]];
    default: out += v.dump(-1, ' ', false, J::error_handler_t::replace);
  }
}

template <class J>
std::string write_text(const J& value, size_t indent) {
  std::string out;
  out.reserve(estimate(value, indent, 0));
  write_value(value, indent, 0, out);
  return out;
}

// A number of the text that the library refuses to read, being beyond a double's range (1E400):
// how many numbers stand before it, where it stands, and whether it is all of its run of number
// characters (else a fault follows it, as in "1e400e5").
struct BeyondDouble {
  size_t ordinal;
  size_t offset;
  size_t length;
  bool whole;
};

// Reads a text as the library does and notes the number too large for a double (its error 406)
// that it stopped at.
struct OverflowCheck : nlohmann::detail::json_sax_acceptor<SortedJson> {
  std::string too_large;
  template <class Exception>
  bool parse_error(std::size_t, const std::string& token, const Exception& e) {
    if (e.id == 406) too_large = token;
    return false;
  }
};

// The length of the number too large for a double that the text begins with, 0 for none.
size_t too_large_at_start(std::string_view text) {
  // Without an exponent a number needs 309 digits to pass the largest double.
  if (text.size() < 309 && text.find_first_of("eE") == std::string_view::npos) return 0;
  OverflowCheck check;
  SortedJson::sax_parse(text.begin(), text.end(), &check);
  return text.substr(0, check.too_large.size()) == check.too_large ? check.too_large.size() : 0;
}

bool beyond_double(std::string_view number) { return too_large_at_start(number) == number.size(); }

// Where the string whose text begins at `from` ends, past its closing quote: at the first quote
// after an even number of backslashes, found by the library's fast search (a picture in a string
// is megabytes of Base64).
size_t string_end(std::string_view text, size_t from) {
  for (size_t at = from;; ++at) {
    at = text.find('"', at);
    if (at == std::string_view::npos) return text.size();
    size_t slashes = 0;
    while (at - slashes > from && text[at - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return at + 1;
  }
}

// The numbers beyond a double's range, in the order the parser meets them: every run of number
// characters outside strings that starts as a number does is one number of valid JSON text.
std::vector<BeyondDouble> numbers_beyond_double(std::string_view text) {
  auto in_number = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
  std::vector<BeyondDouble> found;
  size_t ordinal = 0;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '"') {
      i = string_end(text, i + 1);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t start = i;
      while (i < text.size() && in_number(text[i])) ++i;
      if (size_t length = too_large_at_start(text.substr(start, i - start)))
        found.push_back({ordinal, start, length, start + length == i});
      ++ordinal;
    } else {
      ++i;
    }
  }
  return found;
}

// The library's own builder, but a number whose text the writer would not give back keeps it.
// The numbers beyond a double's range stand in the parsed text as zeros; they take their own
// text from the original.
class NumberKeepingBuilder : public nlohmann::detail::json_sax_dom_parser<SortedJson> {
 public:
  NumberKeepingBuilder(SortedJson& root, std::string_view text, const std::vector<BeyondDouble>& beyond)
      : json_sax_dom_parser(root), text_(text), beyond_(beyond) {}
  bool number_integer(SortedJson::number_integer_t v) { return beyond() || json_sax_dom_parser::number_integer(v); }
  bool number_unsigned(SortedJson::number_unsigned_t v) { return beyond() || json_sax_dom_parser::number_unsigned(v); }
  bool number_float(SortedJson::number_float_t v, const SortedJson::string_t& text) {
    if (beyond()) return true;
    if (SortedJson(v).dump() == text) return json_sax_dom_parser::number_float(v, text);
    return keep(text);
  }

 private:
  // Whether this number is one beyond a double's range; it is then kept.
  bool beyond() {
    size_t ordinal = numbers_++;
    if (next_ == beyond_.size() || beyond_[next_].ordinal != ordinal) return false;
    const BeyondDouble& b = beyond_[next_++];
    keep(text_.substr(b.offset, b.length));
    return true;
  }
  bool keep(std::string_view number) {
    SortedJson::binary_t kept(std::vector<std::uint8_t>(number.begin(), number.end()), NUMBER_TEXT);
    return binary(kept);
  }

  std::string_view text_;
  const std::vector<BeyondDouble>& beyond_;
  size_t numbers_ = 0;  // the numbers met so far
  size_t next_ = 0;     // the first of beyond_ not met yet
};

// The library's own builder, telling of what each value takes as it comes.
class CountingBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  CountingBuilder(Json& root, const std::function<void(size_t)>& held) : json_sax_dom_parser(root), held_(held) {}
  bool null() { return value(0) && json_sax_dom_parser::null(); }
  bool boolean(bool v) { return value(0) && json_sax_dom_parser::boolean(v); }
  bool number_integer(Json::number_integer_t v) { return value(0) && json_sax_dom_parser::number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(0) && json_sax_dom_parser::number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& text) {
    return value(0) && json_sax_dom_parser::number_float(v, text);
  }
  bool string(Json::string_t& v) { return value(v.size()) && json_sax_dom_parser::string(v); }
  bool binary(Json::binary_t& v) { return value(v.size()) && json_sax_dom_parser::binary(v); }
  bool start_object(std::size_t n) { return value(0) && json_sax_dom_parser::start_object(n); }
  bool start_array(std::size_t n) { return value(0) && json_sax_dom_parser::start_array(n); }
  bool key(Json::string_t& k) { return value(k.size()) && json_sax_dom_parser::key(k); }

 private:
  // A value's handle, its container's heap block or slot and the allocator's share.
  static constexpr size_t VALUE_BYTES = 96;
  bool value(size_t text) {
    held_(VALUE_BYTES + text);
    return true;
  }
  const std::function<void(size_t)>& held_;
};

// The parser's error for the byte at `offset`, placed at its line and column as the parser places
// its own.
[[noreturn]] void refuse(std::string_view text, size_t offset, const std::string& what) {
  text::Place at = text::place_of(text, offset);
  throw Json::parse_error::create(101, nlohmann::detail::position_t{offset + 1, at.column, at.line - 1}, what,
                                  static_cast<const Json*>(nullptr));
}

void check_text(std::string_view text) {
  if (size_t passed = 0; depth_of(text, MAX_DEPTH, &passed) > MAX_DEPTH)
    refuse(text, passed, "syntax error while parsing value - nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
  // The parser takes a NUL byte for the end of the text and drops whatever follows it. JSON text
  // holds none (a string writes it as \u0000).
  if (size_t at = text.find('\0'); at != std::string_view::npos)
    refuse(text, at, "syntax error while parsing value - NUL byte");
}

// Builds the value from the parser's events as the library's own builder does, except that a
// key is always added as a member of its own.
class KeepingBuilder {
 public:
  explicit KeepingBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Json::number_integer_t v) { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
  bool string(Json::string_t& v) { return put(std::move(v)); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    // ordered_map is a vector of members: appended there, a key met before is kept as well.
    auto& members = static_cast<Json::object_t::Container&>(open_.back()->get_ref<Json::object_t&>());
    members.emplace_back(std::move(k), nullptr);
    member_ = &members.back().second;
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;
  }

 private:
  Json* place(Json v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(v));
      return &container.back();
    }
    *member_ = std::move(v);
    return member_;
  }
  bool put(Json v) {
    place(std::move(v));
    return true;
  }
  bool open(Json v) {
    open_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Json*> open_;  // the arrays and objects being filled, innermost last
  Json* member_ = nullptr;   // the member whose value comes next
};

}  // namespace

Json parse_keeping_duplicates(std::string_view text) {
  check_text(text);
  Json root;
  KeepingBuilder builder(root);
  Json::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

std::string write(const Json& value) { return write_text(value, 0); }

std::string write_pretty(const SortedJson& value) { return write_text(value, 2); }

Json parse(std::string_view text) {
  check_text(text);
  return Json::parse(text.begin(), text.end());
}

Json parse(std::string_view text, const std::function<void(size_t bytes)>& held) {
  check_text(text);
  Json root;
  CountingBuilder builder(root, held);
  Json::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

SortedJson parse_sorted(std::string_view text) {
  check_text(text);
  std::vector<BeyondDouble> beyond = numbers_beyond_double(text);
  // The parser is handed a zero in the place of each, padded to its length so that an error
  // further on keeps its line and column.
  std::string zeroed;
  if (!beyond.empty()) {
    zeroed = text;
    for (const BeyondDouble& b : beyond)
      if (b.whole) zeroed.replace(b.offset, b.length, "0" + std::string(b.length - 1, ' '));
  }
  std::string_view parsed = beyond.empty() ? text : std::string_view(zeroed);
  SortedJson root;
  NumberKeepingBuilder builder(root, text, beyond);
  try {
    SortedJson::sax_parse(parsed.begin(), parsed.end(), &builder);
  } catch (const SortedJson::out_of_range& e) {
    // The parser stopped at the first number beyond a double's range that a fault follows; the
    // fault is told where it stands.
    auto fault = std::find_if(beyond.begin(), beyond.end(), [](const BeyondDouble& b) { return !b.whole; });
    if (e.id != 406 || fault == beyond.end()) throw;
    size_t at = fault->offset + fault->length;
    refuse(text, at, "syntax error while parsing value - invalid number; last read: '" +
                         std::string(text.substr(fault->offset, fault->length + 1)) + "'");
  } catch (const SortedJson::parse_error& e) {
    // What the parser last read, when it began at a zero standing for such a number, is told as
    // the text has it.
    auto last = std::find_if(beyond.rbegin(), beyond.rend(), [&](const BeyondDouble& b) { return b.offset < e.byte; });
    std::string what = e.what();
    size_t described = what.find(": ");
    if (last == beyond.rend() || described == std::string::npos || e.byte == 0) throw;
    size_t from = last->offset, length = std::min(e.byte, text.size()) - from;
    std::string description = what.substr(described + 2);
    std::string shown = "'" + zeroed.substr(from, length) + "'";
    if (size_t quoted = description.find(shown); quoted != std::string::npos)
      description.replace(quoted, shown.size(), "'" + std::string(text.substr(from, length)) + "'");
    refuse(text, e.byte - 1, description);
  }
  return root;
}

void plain_numbers(SortedJson& value) {
  std::vector<SortedJson*> todo{&value};
  while (!todo.empty()) {
    SortedJson* v = todo.back();
    todo.pop_back();
    if (is_number_text(*v)) {
      const auto& text = v->get_binary();
      // A number beyond a double's range has no plain value: null, as the library writes an
      // infinite double.
      *v = beyond_double(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))
               ? SortedJson(nullptr)
               : SortedJson::parse(text.begin(), text.end());
    } else if (v->is_structured()) {
      for (auto& child : *v) todo.push_back(&child);
    }
  }
}

}  // namespace velmorant::json
