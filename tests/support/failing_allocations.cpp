// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/failing_allocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// The replacements live in a file of their own: where a compiler sees them
// beside a new-expression it inlines them, and GCC 14 then takes their
// std::free for a release that does not match the allocation.

namespace {

thread_local bool fail_allocations = false;

}  // namespace

namespace vignettory::test {

void set_allocations_fail(bool fail) { fail_allocations = fail; }

}  // namespace vignettory::test

void* operator new(std::size_t size) {
    if (fail_allocations) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
