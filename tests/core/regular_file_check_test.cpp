// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a path names a regular file, looked at on a thread of its own and
// waited for no longer than the caller allows.

#include "platform/core/regular_file_check.h"

#include <cerrno>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/stall_limits.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stall_gate.h"

namespace vignettory {
namespace {

using namespace std::chrono_literals;

// A wait that the look always outlasts, or always ends within.
constexpr std::chrono::milliseconds kNoWait{0};
constexpr std::chrono::milliseconds kLongWait{60'000};

TEST(RegularFileCheck, TellsARegularFileFromEverythingElse) {
    const test::ScratchFolder folder;
    const std::string file = folder.write("photo.jpg", test::Bytes{1, 2, 3});
    ASSERT_EQ(::symlink(file.c_str(), folder.file("link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("gone.jpg").c_str(), folder.file("dangling.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.file("fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.file("folder.jpg").c_str(), 0700), 0);
    const test::DeepFolder deep(folder.path(), PATH_MAX + 100);
    deep.write("deep.jpg", test::Bytes{1});

    const struct {
        std::string path;
        FileKind kind;
        int error;
    } cases[] = {
        {file, FileKind::regular, 0},
        {folder.file("link.jpg"), FileKind::regular, 0},
        {deep.path() + "deep.jpg", FileKind::regular, 0},
        {folder.file("fifo.jpg"), FileKind::other, 0},
        {folder.file("folder.jpg"), FileKind::other, 0},
        {folder.file("missing.jpg"), FileKind::unreadable, ENOENT},
        {folder.file("dangling.jpg"), FileKind::unreadable, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 200));
        const FileCheck check = check_regular_file(c.path, kLongWait);
        EXPECT_EQ(check.kind, c.kind);
        EXPECT_EQ(check.error, c.error);
    }
}

// Calls the look again until it answers `kind` or the long wait is over.
FileKind answer_after_retries(const FileLook& look, FileKind kind) {
    const auto deadline = std::chrono::steady_clock::now() + kLongWait;
    FileKind answer = FileKind::no_answer;
    while (std::chrono::steady_clock::now() < deadline) {
        answer = check_regular_file("/share/photo.jpg", kLongWait, look).kind;
        if (answer == kind) break;
        std::this_thread::sleep_for(1ms);
    }
    return answer;
}

TEST(RegularFileCheck, AMediumThatDoesNotAnswerIsLeftAndCapped) {
    const auto gate = test::StallGate::make();
    const auto looks = std::make_shared<std::atomic<int>>(0);
    const FileLook stalling = [gate, looks](const std::string&) {
        ++*looks;
        gate->pass();
        return FileCheck{FileKind::regular, 0};
    };
    for (int i = 0; i < limits::kFileChecksLeftRunning; ++i) {
        EXPECT_EQ(check_regular_file("/share/photo.jpg", kNoWait, stalling).kind, FileKind::no_answer);
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongWait;
    while (gate->waiting() < limits::kFileChecksLeftRunning && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(gate->waiting(), limits::kFileChecksLeftRunning);
    // At the cap nothing more is started on the medium.
    EXPECT_EQ(check_regular_file("/share/photo.jpg", kLongWait, stalling).kind, FileKind::no_answer);
    EXPECT_EQ(looks->load(), limits::kFileChecksLeftRunning);

    // Once the medium answers, the looks left running end and make room.
    gate->open();
    const FileLook answering = [](const std::string&) { return FileCheck{FileKind::regular, 0}; };
    EXPECT_EQ(answer_after_retries(answering, FileKind::regular), FileKind::regular);
}

}  // namespace
}  // namespace vignettory
