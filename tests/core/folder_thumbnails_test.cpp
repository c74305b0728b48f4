// SPDX-License-Identifier: GPL-3.0-or-later
// The making of a folder's thumbnails: the owner hands over what the worker
// alone would, a stop waits for no decoder, only threads stuck in the medium
// count as left behind, the decoding budget holds for every thread at once,
// items that end at once wake no crowd of decoders, and a run of them rests
// the decoders until a picture takes longer.

#include "thumbs/making/folder_thumbnails.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/left_behind.h"
#include "tests/support/bmp_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/colours.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stall_gate.h"
#include "thumbs/making/decoding_budget.h"
#include "thumbs/making/thumbnail_routine.h"

namespace vignettory {
namespace {

using test::ScratchFolder;
using test::StallGate;

constexpr int kEdge = 32;

// Every call handed over, in order; the system's text of an error report
// (whatever errno held) as "system".
class RecordingHost : public PackedThumbnailHost {
public:
    void send_log_message(const std::string& text) override {
        if (text == fail_on) throw std::runtime_error("the log cannot take the line");
        calls.push_back(is_report_line(text) || text.starts_with("Error") || text.starts_with("Passed")
                            ? "log " + text
                            : "log system");
    }
    void update_thumbnails(const Picture& thumb_bitmap) override {
        calls.push_back("picture " + std::to_string(thumb_bitmap.width()) + "x" +
                        std::to_string(thumb_bitmap.height()));
    }
    void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) override {
        calls.push_back("square " + std::to_string(square->width) + "x" + std::to_string(square->height));
    }

    std::vector<std::string> calls;
    std::string fail_on;  // a line whose hand-over fails

private:
    static bool is_report_line(const std::string& text) { return text == kProcessImageReportLine; }
};

// Waits, with a bound, until `done` holds; whether it did.
template <class Done>
bool eventually(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

MakingOptions with_decoders(int decoders) {
    MakingOptions making;
    making.decoders = decoders;
    return making;
}

std::shared_ptr<std::atomic<bool>> stop_flag() { return std::make_shared<std::atomic<bool>>(false); }

// What the worker's loop hands over for `names` of `folder` with `making`.
std::vector<std::string> made(const std::string& folder, const std::vector<std::string>& names,
                              MakingOptions making, FolderThumbnails::Counts* counts = nullptr) {
    RecordingHost host;
    FolderThumbnails owner({folder, kEdge, names}, nullptr, nullptr, std::make_shared<WorkCrew>(), stop_flag(),
                           std::move(making));
    for (int i = 0; i < static_cast<int>(names.size()); ++i) owner.process(i, names[static_cast<std::size_t>(i)], host);
    if (counts != nullptr) *counts = owner.counts();
    return host.calls;
}

// "STEM<i>SUFFIX". Built by appending: GCC 12's Release build takes
// "literal" + std::to_string(i) for an overlapping copy (-Wrestrict).
std::string numbered(std::string_view stem, int i, std::string_view suffix) {
    std::string name(stem);
    name.append(std::to_string(i)).append(suffix);
    return name;
}

// ---- Routines that stand in for a medium ----

// Pictures whose name holds "stuck" block, inside a call of the medium, until
// the gate opens; the others are made as the program makes them.
std::shared_ptr<StallGate> medium_gate;
ThumbnailOutcome stalling_routine(const std::string& folder_path, const std::string& file_name, int thumb_size,
                                  ThumbnailHost& host, DecodingTerms& terms) {
    if (file_name.find("stuck") != std::string::npos) {
        const MediumCall on_the_medium;
        medium_gate->pass();
    }
    return process_image_in_folder(folder_path, file_name, thumb_size, host, terms);
}

// Pictures whose name holds "slow" block until the gate opens, outside the
// medium and without looking whether they are still wanted: decoders that
// busy programs starve of every core.
std::shared_ptr<StallGate> work_gate;
ThumbnailOutcome slow_routine(const std::string& folder_path, const std::string& file_name, int thumb_size,
                              ThumbnailHost& host, DecodingTerms& terms) {
    if (file_name.find("slow") != std::string::npos) work_gate->pass();
    return process_image_in_folder(folder_path, file_name, thumb_size, host, terms);
}

// ---- The same hand-overs as the worker alone ----

void write_mixed_folder(const ScratchFolder& folder, std::vector<std::string>& names) {
    for (int i = 0; i < 6; ++i) {
        names.push_back(numbered("p", i, ".bmp"));
        folder.write(names.back(), test::solid_bmp(20 + i, 12, test::kBlue));
    }
    names.push_back("broken.jpg");
    folder.write(names.back(), test::text_bytes("not a JPEG"));
    names.push_back("empty.jpg");
    folder.write(names.back(), {});
    names.push_back("photo.jpg");
    folder.write(names.back(), test::solid_jpeg(60, 40, test::kRed));
    names.push_back("notes.txt");
    folder.write(names.back(), test::text_bytes("text"));
    names.push_back("missing.bmp");  // listed, then gone
}

TEST(FolderThumbnails, HandsOverWhatTheWorkerAloneDoes) {
    ScratchFolder folder;
    std::vector<std::string> names;
    write_mixed_folder(folder, names);
    const std::vector<std::string> alone = made(folder.path(), names, with_decoders(0));
    // A square for each BMP and the photograph, three lines and no picture
    // for each failure, no picture for the text.
    ASSERT_EQ(alone.size(), 6 + 4 + 4 + 1 + 1 + 4);
    for (const int decoders : {1, 3, 40}) {
        SCOPED_TRACE(decoders);
        EXPECT_EQ(made(folder.path(), names, with_decoders(decoders)), alone);
    }
}

// A log line whose hand-over fails ends that file's steps with the routine's
// report, whoever made the file, and the next items are made as ever.
TEST(FolderThumbnails, FailingLogHandOverIsReportedAsTheWorkerAloneReportsIt) {
    ScratchFolder folder;
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.bmp"};
    folder.write("a.jpg", test::text_bytes("not a JPEG"));
    folder.write("b.jpg", test::text_bytes("not a JPEG either"));
    folder.write("c.bmp", test::solid_bmp(8, 8, test::kRed));
    std::vector<std::string> by_whom[2];
    for (const int decoders : {0, 2}) {
        RecordingHost host;
        host.fail_on = "Error to load Jpg image b.jpg";
        FolderThumbnails owner({folder.path(), kEdge, names}, nullptr, nullptr, std::make_shared<WorkCrew>(),
                               stop_flag(), with_decoders(decoders));
        // The decoders take every item after the first before the worker
        // starts, so what they made is replayed.
        ASSERT_TRUE(eventually([&] { return owner.counts().made_ahead == decoders; }));
        for (int i = 0; i < 3; ++i) owner.process(i, names[static_cast<std::size_t>(i)], host);
        by_whom[decoders == 0 ? 0 : 1] = host.calls;
    }
    const std::vector<std::string> expected = {
        "log system", "log " + std::string(kProcessImageReportLine), "log Error to load Jpg image a.jpg",
        "picture 0x0",
        "log system", "log " + std::string(kProcessImageReportLine),
        "log system", "log " + std::string(kProcessImageReportLine),
        "picture 32x32"};
    EXPECT_EQ(by_whom[0], expected);
    EXPECT_EQ(by_whom[1], expected);
}

// ---- Stops ----

// Decoders that get no core are told to stop and not waited for: the item
// the worker waited for is dropped with nothing handed over, the owner goes
// while they are still at their pictures, and they end by themselves,
// never counted as stuck on a medium.
TEST(FolderThumbnails, StopWaitsForNoStarvedDecoder) {
    work_gate = StallGate::make();
    ScratchFolder folder;
    const std::vector<std::string> names = {"first.bmp", "slow1.bmp", "slow2.bmp", "slow3.bmp"};
    for (const std::string& name : names) folder.write(name, test::solid_bmp(8, 8, test::kBlue));
    // Decoders of earlier tests end by themselves, unwaited for.
    ASSERT_TRUE(eventually([] { return left_behind::alive() == 0; }));
    MakingOptions making = with_decoders(2);
    making.routine = slow_routine;
    const auto stop = stop_flag();
    RecordingHost host;
    {
        FolderThumbnails owner({folder.path(), kEdge, names}, nullptr, nullptr, std::make_shared<WorkCrew>(), stop,
                               making);
        owner.process(0, names[0], host);
        ASSERT_TRUE(eventually([] { return work_gate->waiting() == 2; }));
        *stop = true;
        owner.process(1, names[1], host);
    }
    EXPECT_EQ(work_gate->waiting(), 2);
    EXPECT_EQ(host.calls, std::vector<std::string>{"picture 32x32"});
    EXPECT_EQ(left_behind::alive(), 2);
    EXPECT_EQ(left_behind::threads(), 0);
    work_gate->open();
    EXPECT_TRUE(eventually([] { return left_behind::alive() == 0; }));
    EXPECT_EQ(work_gate->passed(), 2);
}

// Decoders stuck in a call of the medium are left behind and count against
// the cap; the idle ones beside them do not. A fresh folder afterwards is made
// as on a fresh start, and the count falls as the medium answers.
TEST(FolderThumbnails, OnlyThreadsInTheMediumCountAsLeftBehind) {
    medium_gate = StallGate::make();
    ScratchFolder stalled;
    ASSERT_TRUE(eventually([] { return left_behind::alive() == 0; }));
    MakingOptions making = with_decoders(4);
    making.routine = stalling_routine;
    constexpr int kStalls = 5;
    for (int stall = 0; stall < kStalls; ++stall) {
        // A file still being read is not read again, so each stall has its own.
        const std::vector<std::string> stalled_names = {"first.bmp", numbered("stuck", stall, ".bmp"),
                                                        "later.bmp"};
        for (const std::string& name : stalled_names) stalled.write(name, test::solid_bmp(8, 8, test::kBlue));
        const auto stop = stop_flag();
        RecordingHost host;
        FolderThumbnails owner({stalled.path(), kEdge, stalled_names}, nullptr, nullptr, std::make_shared<WorkCrew>(),
                               stop, making);
        owner.process(0, stalled_names[0], host);
        ASSERT_TRUE(eventually([&] { return medium_gate->waiting() == stall + 1; }));
        *stop = true;
    }
    EXPECT_TRUE(eventually([] { return left_behind::threads() == kStalls; })) << left_behind::threads();
    EXPECT_TRUE(eventually([] { return left_behind::alive() == kStalls; })) << left_behind::alive();

    ScratchFolder fresh;
    std::vector<std::string> names;
    write_mixed_folder(fresh, names);
    EXPECT_EQ(made(fresh.path(), names, with_decoders(4)), made(fresh.path(), names, with_decoders(0)));

    medium_gate->open();
    EXPECT_TRUE(eventually([] { return left_behind::threads() == 0 && left_behind::alive() == 0; }));
}

// ---- Items that end at once ----

void write_empty_files(const ScratchFolder& folder, int count, std::vector<std::string>& names) {
    for (int i = 0; i < count; ++i) {
        names.push_back(numbered("empty", i, ".jpg"));
        folder.write(names.back(), {});
    }
}

TEST(FolderThumbnails, ItemsThatFailAtOnceWakeOneDecoderEach) {
    ScratchFolder folder;
    std::vector<std::string> names;
    constexpr int kItems = 300;
    constexpr int kDecoders = 6;
    write_empty_files(folder, kItems, names);
    FolderThumbnails::Counts counts;
    const std::vector<std::string> with_crew = made(folder.path(), names, with_decoders(kDecoders), &counts);
    EXPECT_EQ(with_crew, made(folder.path(), names, with_decoders(0)));
    // A slot given back wakes one decoder; the end wakes each once more.
    EXPECT_LE(counts.decoder_wakeups, kItems + 2 * kDecoders) << counts.made_ahead << " made ahead";
}

// Pictures whose name holds "lasting" take kLastingPicture to make, as a
// large photograph would; the others are made as the program makes them.
constexpr auto kLastingPicture = std::chrono::milliseconds(400);
ThumbnailOutcome lasting_routine(const std::string& folder_path, const std::string& file_name, int thumb_size,
                                 ThumbnailHost& host, DecodingTerms& terms) {
    if (file_name.find("lasting") != std::string::npos) std::this_thread::sleep_for(kLastingPicture);
    return process_image_in_folder(folder_path, file_name, thumb_size, host, terms);
}

// After a run of items that end at once the decoders take no more of them,
// and the first picture that takes longer has them make the next ones again.
TEST(FolderThumbnails, DecodersRestWhileItemsEndAtOnce) {
    ScratchFolder folder;
    std::vector<std::string> names;
    constexpr int kEmpty = 200;
    constexpr int kDecoders = 6;
    write_empty_files(folder, kEmpty, names);
    for (int i = 0; i < 4; ++i) {
        names.push_back(numbered("lasting", i, ".bmp"));
        folder.write(names.back(), test::solid_bmp(8, 8, test::kBlue));
    }
    MakingOptions making = with_decoders(kDecoders);
    making.routine = lasting_routine;
    // Far longer than an empty file takes on a loaded machine, far shorter
    // than a lasting picture.
    making.ends_at_once = std::chrono::milliseconds(250);
    RecordingHost host;
    FolderThumbnails owner({folder.path(), kEdge, names}, nullptr, nullptr, std::make_shared<WorkCrew>(), stop_flag(),
                           making);
    for (int i = 0; i < kEmpty; ++i) owner.process(i, names[static_cast<std::size_t>(i)], host);
    // At most the run before the rest (16 pictures) and the pictures in hand
    // then.
    const int made_ahead = owner.counts().made_ahead;
    EXPECT_LE(made_ahead, 16 + 2 * kDecoders);
    owner.process(kEmpty, names[kEmpty], host);
    EXPECT_TRUE(eventually([&] { return owner.counts().made_ahead > made_ahead; }));
    for (int i = kEmpty + 1; i < static_cast<int>(names.size()); ++i) {
        owner.process(i, names[static_cast<std::size_t>(i)], host);
    }
    EXPECT_EQ(host.calls.size(), std::size_t{4 * kEmpty + 4});
}

// ---- The budget ----

// Pictures whose name holds "big" take kPictureBytes of a budget that holds
// one of them; "slow" ones then block until the gate opens.
constexpr std::int64_t kPictureBytes = std::int64_t{6} << 20;
std::shared_ptr<StallGate> budget_gate;
ThumbnailOutcome budget_routine(const std::string& folder_path, const std::string& file_name, int thumb_size,
                                ThumbnailHost& host, DecodingTerms& terms) {
    if (file_name.find("big") != std::string::npos) terms.reserve(kPictureBytes);
    if (file_name.find("slow") != std::string::npos) budget_gate->pass();
    return process_image_in_folder(folder_path, file_name, thumb_size, host, terms);
}

// A picture that the worker, waiting for a decoder's, tried ahead and gave
// up for the budget is open again for the decoders, as one a decoder gave up
// is. Passed over, it was the worker's alone; once every picture given up
// had gone that way, the decoders found nothing left and ended, and the
// worker made the rest of the folder by itself.
TEST(FolderThumbnails, PictureTheWorkerGaveUpAheadIsTheDecodersAgain) {
    ScratchFolder folder;
    // The first item is the worker's own, the others the decoder's to take.
    const std::vector<std::string> names = {"small0.bmp", "slow_big1.bmp", "big2.bmp", "big3.bmp"};
    for (const std::string& name : names) folder.write(name, test::solid_bmp(8, 8, test::kBlue));
    budget_gate = StallGate::make();
    MakingOptions making = with_decoders(1);
    making.routine = budget_routine;
    making.budget = std::make_shared<DecodingBudget>(kPictureBytes * 3 / 2);
    RecordingHost host;
    FolderThumbnails owner({folder.path(), kEdge, names}, nullptr, nullptr, std::make_shared<WorkCrew>(), stop_flag(),
                           making);
    // The decoder holds the second picture's share of the budget; the
    // worker, waiting for that picture, tries the next one ahead and gives
    // it up.
    ASSERT_TRUE(eventually([&] { return budget_gate->waiting() == 1; }));
    owner.process(0, names[0], host);
    std::thread opener([&] {
        eventually([&] { return owner.counts().given_up >= 1; });
        budget_gate->open();
    });
    owner.process(1, names[1], host);
    opener.join();
    EXPECT_TRUE(eventually([&] { return owner.counts().made_ahead >= 2; }));
    owner.process(2, names[2], host);
    owner.process(3, names[3], host);
    EXPECT_EQ(host.calls, made(folder.path(), names, with_decoders(0)));
}

TEST(DecodingBudget, DecoderGivesWayAndTheWorkerWaitsUntilItIsAlone) {
    DecodingBudget budget(100);
    auto decoder = std::make_unique<DecodingBudget::Share>(budget, DecodingBudget::Turn::gives_way);
    decoder->reserve(60);
    {
        DecodingBudget::Share other(budget, DecodingBudget::Turn::gives_way);
        EXPECT_THROW(other.reserve(60), DecodeNotWanted);
        other.reserve(40);
    }
    std::atomic<bool> reserved{false};
    std::atomic<int> looks{0};  // how often the waiting worker looked at its stop
    std::thread worker([&] {
        DecodingBudget::Share mine(budget, DecodingBudget::Turn::waits, [&] {
            ++looks;
            return false;
        });
        mine.reserve(250);  // larger than the whole budget
        reserved = true;
    });
    EXPECT_TRUE(eventually([&] { return looks >= 3; }));
    EXPECT_FALSE(reserved);
    decoder.reset();
    worker.join();
    EXPECT_TRUE(reserved);
    EXPECT_EQ(budget.held(), 0);
    EXPECT_EQ(budget.most_held(), 250);
}

TEST(DecodingBudget, WaitingWorkerGivesUpAPictureNoLongerWanted) {
    DecodingBudget budget(100);
    DecodingBudget::Share decoder(budget, DecodingBudget::Turn::gives_way);
    decoder.reserve(90);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        DecodingBudget::Share mine(budget, DecodingBudget::Turn::waits, [&] { return stop.load(); });
        EXPECT_THROW(mine.reserve(50), DecodeNotWanted);
    });
    stop = true;
    worker.join();
    EXPECT_EQ(budget.held(), 90);
}

// Many threads reserving at once never hold more than the budget together,
// except the one picture larger than it, which is made while it is alone.
TEST(DecodingBudget, HoldsForManyThreadsWithOnePictureLargerThanIt) {
    constexpr std::int64_t kBytes = 1000;
    DecodingBudget budget(kBytes);
    std::atomic<std::int64_t> most_without_the_large_one{0};
    std::atomic<bool> large_one_made{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int picture = 0; picture < 300; ++picture) {
                const bool waits = t == 0;
                DecodingBudget::Share share(budget, waits ? DecodingBudget::Turn::waits
                                                          : DecodingBudget::Turn::gives_way);
                try {
                    if (waits && picture == 150) {
                        share.reserve(3 * kBytes);
                        EXPECT_EQ(budget.held(), 3 * kBytes);
                        large_one_made = true;
                        continue;
                    }
                    share.reserve(100 + 37 * ((picture + t) % 10));
                    share.reserve(50);
                    std::int64_t held = budget.held();
                    std::int64_t most = most_without_the_large_one;
                    while (held > most && !most_without_the_large_one.compare_exchange_weak(most, held)) {
                    }
                } catch (const DecodeNotWanted&) {
                    EXPECT_FALSE(waits);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(large_one_made);
    EXPECT_LE(most_without_the_large_one, kBytes);
    EXPECT_EQ(budget.held(), 0);
}

// A multi-scan JPEG reserves its coefficients before it takes them: a
// decoder gives up one that does not fit, with nothing reported, and the
// worker alone makes it.
TEST(DecodingBudget, ProgressiveJpegTooLargeForADecoderIsMadeByTheWorkerAlone) {
    ScratchFolder folder;
    try {
        test::write_synthetic_jpeg(folder.file("wide.jpg"), 800, 600, true);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }
    DecodingBudget budget(600 * 1024);  // below its 800 x 600 x 3 x 2 bytes of coefficients
    RecordingHost given_up;
    {
        DecodingBudget::Share share(budget, DecodingBudget::Turn::gives_way);
        EXPECT_THROW(process_image_in_folder(folder.path(), "wide.jpg", kEdge, given_up, share), DecodeNotWanted);
    }
    EXPECT_TRUE(given_up.calls.empty());
    RecordingHost made_alone;
    {
        DecodingBudget::Share share(budget, DecodingBudget::Turn::waits);
        process_image_in_folder(folder.path(), "wide.jpg", kEdge, made_alone, share);
        EXPECT_GT(share.reserved(), budget.bytes());
    }
    EXPECT_EQ(made_alone.calls, std::vector<std::string>{"picture 32x32"});
}

// A decode no longer wanted stops without a line; a file that fails at once
// still reports as ever.
TEST(DecodingBudget, AbandonedDecodeReportsNothing) {
    ScratchFolder folder;
    folder.write("photo.jpg", test::solid_jpeg(640, 480, test::kRed));
    folder.write("broken.jpg", test::text_bytes("not a JPEG"));
    DecodingBudget budget(1 << 30);
    DecodingBudget::Share abandoned(budget, DecodingBudget::Turn::waits, [] { return true; });
    RecordingHost host;
    EXPECT_THROW(process_image_in_folder(folder.path(), "photo.jpg", kEdge, host, abandoned), DecodeNotWanted);
    EXPECT_TRUE(host.calls.empty());
    process_image_in_folder(folder.path(), "broken.jpg", kEdge, host, abandoned);
    EXPECT_EQ(host.calls.size(), 4u);
}

}  // namespace
}  // namespace vignettory
