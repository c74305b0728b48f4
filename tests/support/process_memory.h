// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// This process's memory as the kernel counts it.

#include <cstdint>

namespace vignettory::test {

// The peak resident memory so far, in MiB.
double peak_megabytes();

// The resident memory now, in MiB; -1 when the kernel does not tell.
double resident_megabytes();

// Bytes of this process's mappings advised to use huge pages
// (madvise(MADV_HUGEPAGE)); -1 when the kernel does not tell.
std::int64_t huge_page_advised_bytes();

}  // namespace vignettory::test
