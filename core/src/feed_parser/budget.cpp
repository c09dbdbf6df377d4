/*
 * Estimates the memory an entry takes once it is in the list and charges it to the parse's budget.
 */
#include "feed_parser/budget.h"

#include <string>

namespace velmorant::feed_parser::detail {
namespace {

// A string's own bytes beside its handle, which the structure holding it counts.
size_t heap(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }
size_t heap(const std::optional<std::string>& s) { return s ? heap(*s) : 0; }

}  // namespace

Error Budget::exceeded() const {
  return Error("unable to parse feed: reading it would take more than " + std::to_string(limit_ >> 20) + " MiB");
}

// The entry is measured after the move, where its strings now live. When the vector grows from 4
// to 8 slots, all 4 new ones are charged at once, and later entries that fill them add only their
// own contents. On false the entry is already in the list.
bool keep(Budget& budget, std::vector<Entry>& entries, Entry&& entry) {
  size_t before = entries.capacity();
  entries.push_back(std::move(entry));
  const Entry& e = entries.back();
  size_t bytes = (entries.capacity() - before) * sizeof(Entry) + heap(e.title) + heap(e.summary) + heap(e.content);
  for (const auto& l : e.links) bytes += sizeof(std::string) + heap(l);
  for (const auto& m : e.media) {
    bytes += sizeof(MediaObject);
    for (const auto& t : m.thumbnails) bytes += sizeof(std::string) + heap(t);
    for (const auto& c : m.contents) bytes += sizeof(MediaContent) + heap(c.url) + heap(c.content_type);
  }
  return budget.take(bytes);
}

}  // namespace velmorant::feed_parser::detail
