// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets a test make every allocation of one thread fail, as when memory runs
// out. Only the tests that need it link failing_allocations.cpp, which
// replaces the global operator new and delete.

namespace vignettory::test {

// Until called again with false, each allocation on the calling thread throws
// std::bad_alloc.
void set_allocations_fail(bool fail);

}  // namespace vignettory::test
