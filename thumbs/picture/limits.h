// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every limit the picture core enforces, in one place. Dimensions are 64-bit
// wherever they are multiplied; these bounds keep the products far from overflow.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace vignettory::limits {

// Thumbnail edge lengths the core accepts (the program uses 24 to 200; the
// probe accepts the whole range so that an edge equal to a picture's side
// shows its decoded pixels unscaled).
inline constexpr int kMinEdge = 1;
inline constexpr int kMaxEdge = 65535;

constexpr bool edge_in_range(int edge) { return edge >= kMinEdge && edge <= kMaxEdge; }

// Every entry point that takes an edge calls this first, so that an edge
// beyond the range fails alike wherever it comes in, before any file is read.
inline void check_edge(int edge) {
    if (!edge_in_range(edge)) throw std::out_of_range("thumbnail edge beyond the limits");
}

// Largest side a picture may claim. BMP stores sides as 32-bit signed numbers
// and JPEG as 16-bit ones; both fit. Products of two sides and a pixel size
// stay below 2^66 only in theory: code multiplies them in 64 bits after
// checking each side against this bound.
inline constexpr std::int64_t kMaxPictureSide = 0x7fffffff;

// BMP reading. Pixels are read where they lie in the file, a piece at a time:
// no read, and so no buffer, is larger than this, however wide a row is.
inline constexpr std::int64_t kBmpReadChunk = 64 * 1024;

// A colour table is looked up with 8-bit indexes, so the reader keeps at most
// this many entries; a file may declare more, and they are skipped.
inline constexpr int kBmpMaxTableEntries = 256;

}  // namespace vignettory::limits

namespace vignettory::limits {

// JPEG. libjpeg holds the coefficients of the whole picture only for
// progressive and other multi-scan files: 2 bytes a pixel for grey, about 3
// at 4:2:0 and 6 at 4:4:4. This cap lets such files of about 350 megapixels
// (4:2:0) or 175 megapixels (4:4:4) through; a header that claims more fails
// at once instead of asking for gigabytes. Files with a single scan need a
// few rows of working memory and never come near it.
inline constexpr long kMaxJpegWorkingMemory = 1L << 30;

// Real progressive files have about ten scans. Thousands of them are a known
// way to make a small file decode for minutes, each scan walking the whole
// coefficient buffer again; libjpeg-turbo's TurboJPEG interface, asked to
// limit scans, stops at 500 as well.
inline constexpr int kMaxJpegScans = 500;

// Each scan of a file with several scans walks the coefficient blocks of the
// components it covers, and the first one touches the whole coefficient
// buffer. Before decoding starts, scans x blocks (every scan counted as if
// it covered every component) must stay within this budget: about a second
// of work here. A photograph of 100 megapixels at 4:4:4 with twelve scans
// needs about 56 million; a small file claiming 18000 x 18000 pixels and
// repeating its last scan thousands of times fails before it allocates
// anything, where it would walk its 931 MB buffer again for each scan.
inline constexpr std::int64_t kMaxJpegScanBlocks = std::int64_t{1} << 27;

// A JPEG file is read whole before decoding; one larger than this fails
// rather than taking memory in proportion to whatever the file holds.
inline constexpr std::int64_t kMaxJpegFileBytes = std::int64_t{1} << 30;
// Read buffers given back are kept for the next pictures, at most this many
// bytes of them for the whole process, whatever the number of threads that
// decode, and never more than the buffers in hand have held at once
// (files/read_buffers.h).
inline constexpr std::int64_t kReadBuffersKept = std::int64_t{64} << 20;
// Large arrays (libjpeg's coefficients of a multi-scan file, the read
// buffers of large files) from this size on lie in huge pages of
// kHugePageBytes where the kernel gives them (files/mapped_memory.h):
// giving back a few hundred megabytes of small pages takes tens of
// milliseconds, during which no other thread of the process can map memory.
// Smaller coefficient arrays stay in libjpeg's pools, smaller buffers in
// small pages.
inline constexpr std::int64_t kHugePagesFrom = std::int64_t{8} << 20;
inline constexpr std::int64_t kHugePageBytes = std::int64_t{2} << 20;

}  // namespace vignettory::limits

namespace vignettory::limits {

// Reading ahead. While one picture is decoded, the system is asked to read
// the pictures after it into its cache: at most this many bytes of files
// beyond the current one, at most this many files, and of what the reader of
// any one file reads only the first kReadAheadFileBytes. Photographs come in runs of large and small
// files, and a medium that reads about as fast as the pictures decode needs
// a window this deep to stay busy through a run of small, slow-to-decode
// ones; at 30 MB/s half the window already waits for the reading of a run of
// large ones. It is also at most what is still read of a folder the user has
// left: about two seconds at 30 MB/s.
inline constexpr std::int64_t kReadAheadBytes = std::int64_t{64} << 20;
inline constexpr std::int64_t kReadAheadFileBytes = std::int64_t{16} << 20;
inline constexpr std::size_t kReadAheadFiles = 16;
// Linux reads no more for one request than the device's read-ahead window or
// its largest transfer, however long the range asked for (2.5 MB on a loop
// device, 128 KB on many USB sticks), so a file is asked for in pieces no
// longer than the kernel's default window.
inline constexpr std::int64_t kReadAheadPiece = std::int64_t{128} << 10;
// What a reader reads may depend on its file's headers. Ahead of the current
// picture they are read only from the cache; where they are not there yet,
// this much of the file's start, which holds them in any file seen, is asked
// for first.
inline constexpr std::int64_t kReadAheadHeaderBytes = std::int64_t{4} << 10;

}  // namespace vignettory::limits

namespace vignettory::limits {

// Thumbnails kept in memory for folders seen again: at most a quarter of the
// machine's memory, and never more than this. A thumbnail of 200 pixels of a
// photograph packs to about 30 to 60 KB, so 1 GiB keeps some 20,000 of them.
inline constexpr std::int64_t kThumbnailCacheMaxBytes = std::int64_t{1} << 30;
inline constexpr std::int64_t kThumbnailCacheShareOfMemory = 4;  // one part in this many
// A file changed within this time before it was opened may change again
// without its times changing (file systems keep times to a clock tick, some
// to one or two seconds), so its thumbnail is shown but not kept.
inline constexpr std::int64_t kThumbnailCacheSettleNs = std::int64_t{2'000'000'000};

}  // namespace vignettory::limits

namespace vignettory::limits {

// Decoding memory: what the pictures being decoded at once may hold in all
// (their file buffers, a multi-scan JPEG's coefficients, rows), shared by
// the worker and every decoder of the process. At most this share of the
// physical memory, and never more than kDecodingBudgetMaxBytes, so a
// machine with many cores holds no more than one with few. A picture larger
// than the whole budget is still decoded, by the worker alone and only while
// no other picture holds any of it.
inline constexpr std::int64_t kDecodingBudgetShareOfMemory = 8;  // one part in this many
inline constexpr std::int64_t kDecodingBudgetMaxBytes = std::int64_t{2} << 30;

}  // namespace vignettory::limits
