// SPDX-License-Identifier: GPL-3.0-or-later
// Read buffers: the ones kept for the next pictures never make the buffers
// in hand and kept hold more than the buffers in hand ever held at once,
// however many threads decode, and a kept one is used again where it fits.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/process_memory.h"
#include "thumbs/picture/files/mapped_memory.h"
#include "thumbs/picture/files/read_buffers.h"
#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

constexpr std::size_t kKiB = 1024;

std::int64_t pages_of(std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return static_cast<std::int64_t>((size + page - 1) / page * page);
}

void expect_within_need(const ReadBufferShelf::Figures& figures) {
    EXPECT_LE(figures.in_hand + figures.kept, figures.high_water)
        << "in hand " << figures.in_hand << ", kept " << figures.kept;
}

TEST(ReadBuffers, BuffersGivenBackAreUsedAgainWhereTheyFit) {
    ReadBufferShelf shelf(std::int64_t{64} << 20);
    { ReadBuffer first(300 * kKiB, shelf); }
    ASSERT_EQ(shelf.figures().kept, pages_of(300 * kKiB));
    {
        // Somewhat smaller: the kept one serves it, and whole.
        ReadBuffer second(200 * kKiB, shelf);
        EXPECT_EQ(second.bytes().size(), 200 * kKiB);
        second.bytes().back() = 1;
        EXPECT_EQ(shelf.figures().kept, 0);
        EXPECT_EQ(shelf.figures().in_hand, pages_of(300 * kKiB));
    }
    {
        // Far smaller: it would hold a large file's memory, so it gets its own.
        ReadBuffer small(40 * kKiB, shelf);
        EXPECT_EQ(shelf.figures().in_hand, pages_of(40 * kKiB));
        expect_within_need(shelf.figures());
    }
    const ReadBufferShelf::Figures after = shelf.figures();
    EXPECT_EQ(after.in_hand, 0);
    expect_within_need(after);
}

TEST(ReadBuffers, KeptOnesMakeRoomForALargerFile) {
    ReadBufferShelf shelf(std::int64_t{64} << 20);
    {
        const ReadBuffer a(100 * kKiB, shelf);
        const ReadBuffer b(100 * kKiB, shelf);
    }
    ASSERT_EQ(shelf.figures().kept, 2 * pages_of(100 * kKiB));
    // Larger than any kept: the kept ones go, rather than lying beside it.
    const ReadBuffer large(500 * kKiB, shelf);
    EXPECT_EQ(shelf.figures().kept, 0);
    expect_within_need(shelf.figures());
}

TEST(ReadBuffers, AMappingCutShorterKeepsWhatItHolds) {
    MappedMemory block = MappedMemory::map(900 * kKiB);
    ASSERT_FALSE(block.empty());
    for (std::size_t i = 0; i < 900 * kKiB; ++i) block.data()[i] = static_cast<std::uint8_t>(i % 251);
    block.shrink(6 * kKiB);
    ASSERT_EQ(static_cast<std::int64_t>(block.size()), pages_of(6 * kKiB));
    for (std::size_t i = 0; i < 6 * kKiB; ++i) {
        ASSERT_EQ(block.data()[i], static_cast<std::uint8_t>(i % 251)) << "byte " << i;
    }
}

// A large file's buffer is given back quickly, whichever thread gives it
// back: it lies in huge pages.
TEST(ReadBuffers, LargeFilesBuffersLieInHugePages) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no huge pages for processes";
    }
    const std::int64_t before = test::huge_page_advised_bytes();
    if (before < 0) GTEST_SKIP() << "/proc/self/smaps cannot be read";
    ReadBufferShelf shelf(std::int64_t{64} << 20);
    const auto large = static_cast<std::size_t>(limits::kHugePagesFrom) + 3 * kKiB;
    {
        const ReadBuffer buffer(large, shelf);
        const std::int64_t advised = test::huge_page_advised_bytes() - before;
        EXPECT_GE(advised, static_cast<std::int64_t>(large));
        // A small file's buffer stays in small pages: a huge page for it
        // would take up to 2 MiB for a file of a few kilobytes.
        const ReadBuffer small(large / 8, shelf);
        EXPECT_EQ(test::huge_page_advised_bytes() - before, advised);
    }
}

TEST(ReadBuffers, KeepsNoMoreThanItsBound) {
    ReadBufferShelf shelf(pages_of(150 * kKiB));
    {
        const ReadBuffer a(100 * kKiB, shelf);
        const ReadBuffer b(100 * kKiB, shelf);
    }
    EXPECT_EQ(shelf.figures().kept, pages_of(100 * kKiB));
}

TEST(ReadBuffers, AnEmptyFileTakesNothing) {
    ReadBufferShelf shelf(std::int64_t{64} << 20);
    ReadBuffer empty(0, shelf);
    EXPECT_TRUE(empty.bytes().empty());
    EXPECT_EQ(shelf.figures().high_water, 0);
}

// Threads that each hold one or two buffers at a time, of sizes that come in
// runs of small and large files as photographs do: at every look, the shelf
// holds no more than the most the threads held at once.
TEST(ReadBuffers, ManyThreadsNeverKeepMoreThanTheyHeldAtOnce) {
    ReadBufferShelf shelf(std::int64_t{64} << 20);
    const std::vector<std::size_t> sizes = {600 * kKiB, 90 * kKiB, 1500 * kKiB, 700 * kKiB,
                                            40 * kKiB,  4 * kKiB,  300 * kKiB,  1100 * kKiB};
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::int64_t> worst_excess(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::optional<ReadBuffer> finished;
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t size = sizes[static_cast<std::size_t>(round / 3 + t) % sizes.size()];
                ReadBuffer in_hand(size, shelf);
                in_hand.bytes().front() = 1;
                in_hand.bytes().back() = 2;
                const ReadBufferShelf::Figures figures = shelf.figures();
                worst_excess[static_cast<std::size_t>(t)] =
                    std::max(worst_excess[static_cast<std::size_t>(t)],
                             figures.in_hand + figures.kept - figures.high_water);
                if (round % 2 == 0) {
                    finished.reset();
                    finished.emplace(size / 2, shelf);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_LE(worst_excess[static_cast<std::size_t>(t)], 0) << "thread " << t;
    const ReadBufferShelf::Figures after = shelf.figures();
    EXPECT_EQ(after.in_hand, 0);
    expect_within_need(after);
}

}  // namespace
}  // namespace vignettory
