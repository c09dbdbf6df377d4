// The C library's allocator: how many heaps it keeps, and handing back what it keeps free.
#pragma once

namespace velmorant::platform {

// glibc gives threads heaps of their own, up to eight per processor core, and keeps what they
// freed there. After a burst of blocking threads that is tens of MiB that nobody uses; a few
// shared heaps hold far less. Called first thing at start, before any other thread runs.
void limit_allocator_heaps();

// Returns the free memory of every heap to the system; takes a few milliseconds.
void release_free_memory();

}  // namespace velmorant::platform
