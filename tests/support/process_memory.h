// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// This process's memory as the kernel counts it, in MiB.

namespace vignettory::test {

// The peak resident memory so far.
double peak_megabytes();

// The resident memory now; -1 when the kernel does not tell.
double resident_megabytes();

}  // namespace vignettory::test
