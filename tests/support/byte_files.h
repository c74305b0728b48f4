// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole files as bytes, for the fixtures that tests, fuzz targets and
// benchmarks make. Both directions check every step: a fixture that was only
// half written or half read would make whatever uses it meaningless.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vignettory::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The whole file; throws std::system_error when it cannot be opened or read.
Bytes read_bytes(const std::string& path);

// Replaces the file at `path` with exactly these bytes; throws
// std::system_error when any of them could not be written.
void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size);
void write_bytes(const std::string& path, const Bytes& bytes);

}  // namespace vignettory::test
