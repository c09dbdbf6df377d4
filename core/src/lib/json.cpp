#include "lib/json.h"

#include <string>
#include <vector>

namespace velmorant::json {

size_t nesting_depth(std::string_view text, size_t limit) {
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
        if (++depth > deepest && (deepest = depth) > limit) return deepest;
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

// The library's own builder, but a number whose text the writer would not give back keeps it.
class NumberKeepingBuilder : public nlohmann::detail::json_sax_dom_parser<SortedJson> {
 public:
  using json_sax_dom_parser::json_sax_dom_parser;
  bool number_float(SortedJson::number_float_t v, const SortedJson::string_t& text) {
    if (SortedJson(v).dump() == text) return json_sax_dom_parser::number_float(v, text);
    SortedJson::binary_t kept(std::vector<std::uint8_t>(text.begin(), text.end()), NUMBER_TEXT);
    return binary(kept);
  }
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

void check_text(std::string_view text) {
  if (nesting_depth(text) > MAX_DEPTH) {
    throw Json::parse_error::create(
        101, 0, "syntax error while parsing value - nested deeper than " + std::to_string(MAX_DEPTH) + " levels",
        static_cast<const Json*>(nullptr));
  }
  // The parser takes a NUL byte for the end of the text and drops whatever follows it. JSON text
  // holds none (a string writes it as \u0000).
  if (size_t at = text.find('\0'); at != std::string_view::npos) {
    throw Json::parse_error::create(
        101, at + 1, "syntax error while parsing value - NUL byte at byte " + std::to_string(at + 1),
        static_cast<const Json*>(nullptr));
  }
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
  SortedJson root;
  NumberKeepingBuilder builder(root);
  SortedJson::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

void plain_numbers(SortedJson& value) {
  std::vector<SortedJson*> todo{&value};
  while (!todo.empty()) {
    SortedJson* v = todo.back();
    todo.pop_back();
    if (is_number_text(*v)) {
      const auto& text = v->get_binary();
      *v = SortedJson::parse(text.begin(), text.end());
    } else if (v->is_structured()) {
      for (auto& child : *v) todo.push_back(&child);
    }
  }
}

}  // namespace velmorant::json
