// What one parse may hold at once: libxml2's tree or the JSON value, and the entries read from
// them, counted as about the bytes they take. A dense document costs the parser many times its
// size (a node of libxml2's tree takes some 120 bytes, for a tag of four), so the bound grows with
// the body: the parse holds at most HELD_PER_BODY_BYTE times the body beside the body itself, and
// a document that would hold more is no feed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "feed_parser/feed.h"
#include "lib/error.h"

namespace velmorant::feed_parser::detail {

inline constexpr size_t HELD_PER_BODY_BYTE = 6;
// Bodies of a few MiB may hold this much whatever their size: a feed of 100,000 short items (3 MiB)
// holds 41 MiB of entries and of the items' empty elements left in the tree.
inline constexpr size_t MIN_HELD = size_t{48} << 20;

class Budget {
 public:
  explicit Budget(size_t body_size) : limit_(std::max(MIN_HELD, HELD_PER_BODY_BYTE * body_size)) {}
  // False once the parse holds more than its bound.
  bool take(size_t bytes) {
    held_ += bytes;
    return held_ <= limit_;
  }
  void give(size_t bytes) { held_ -= std::min(bytes, held_); }
  size_t held() const { return held_; }
  // The error of a document that would hold more than the bound.
  Error exceeded() const;

 private:
  size_t limit_;
  size_t held_ = 0;
};

// Adds the entry to the list, counting what it takes and what the list grows by; false when that
// is more than the budget holds.
bool keep(Budget& budget, std::vector<Entry>& entries, Entry&& entry);

}  // namespace velmorant::feed_parser::detail
