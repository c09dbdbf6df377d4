/*
 * Thin wrappers over glibc's mallopt and malloc_trim, whose results are ignored.
 */
#include "platform/allocator.h"

#include <malloc.h>

namespace velmorant::platform {

void limit_allocator_heaps() { mallopt(M_ARENA_MAX, 4); }

void release_free_memory() { malloc_trim(0); }

}  // namespace velmorant::platform
