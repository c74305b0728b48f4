// SPDX-License-Identifier: GPL-3.0-or-later
// A folder's subfolders read on a thread of their own: waited for briefly,
// and handed in later when the reading outlasts the wait.

#include "platform/core/folder_listing.h"

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/stall_gate.h"

namespace vignettory {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// A wait that the reading always outlasts, or always ends within.
constexpr std::chrono::milliseconds kNoWait{0};
constexpr std::chrono::milliseconds kLongWait{60'000};

TEST(FolderListing, AReadingThatEndsWithinTheWaitGivesItsNames) {
    FolderListing listing("/folder/",
                          [](const std::string& path) { return Names{path + "a", "b"}; });
    bool told = false;
    ASSERT_TRUE(listing.wait_for(kLongWait, [&told] { told = true; }));
    EXPECT_EQ(listing.take_names(), (Names{"/folder/a", "b"}));
    EXPECT_FALSE(told);
}

TEST(FolderListing, AReadingThatOutlastsTheWaitTellsWhenItEnds) {
    const auto gate = test::StallGate::make();
    FolderListing listing("/share/", [gate](const std::string&) {
        gate->pass();
        return Names{"late"};
    });
    std::promise<void> ended;
    ASSERT_FALSE(listing.wait_for(kNoWait, [&ended] { ended.set_value(); }));
    gate->open();
    ASSERT_EQ(ended.get_future().wait_for(kLongWait), std::future_status::ready);
    EXPECT_EQ(listing.take_names(), Names{"late"});
    EXPECT_EQ(listing.take_names(), Names{});
}

TEST(FolderListing, AReadingLeftBehindIsNeitherWaitedForNorHeard) {
    const auto gate = test::StallGate::make();
    // Goes when the reading's thread lets go of its reader, at its very end.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> reading_alive = token;
    bool told = false;
    {
        FolderListing listing("/share/", [gate, token = std::move(token)](const std::string&) {
            gate->pass();
            return Names{"never seen"};
        });
        ASSERT_FALSE(listing.wait_for(kNoWait, [&told] { told = true; }));
    }
    gate->open();
    const auto deadline = std::chrono::steady_clock::now() + kLongWait;
    while (!reading_alive.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(reading_alive.expired());
    EXPECT_FALSE(told);
}

TEST(FolderListing, TheReadingThreadTakesNoSignals) {
    std::promise<bool> blocked;
    FolderListing listing("/", [&blocked](const std::string&) {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        blocked.set_value(sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1);
        return Names{};
    });
    EXPECT_TRUE(blocked.get_future().get());
    ASSERT_TRUE(listing.wait_for(kLongWait, [] {}));
}

}  // namespace
}  // namespace vignettory
