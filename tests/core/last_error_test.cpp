// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/core/error_report.h"
#include "platform/core/last_error.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace vignettory {
namespace {

// Checks the text given for system error codes and the two-part report built on it. A table pins
// exact texts and a sweep checks how they end. The other tests set errno right before the call,
// because last_error_text and make_error_report are given no code and take it from there.
struct ErrorTextCase {
    int code;
    const char* expected;
};

class ErrorText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorText, IsTheSystemsTextTrimmed) {
    EXPECT_EQ(error_text(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorText, testing::Values(
    ErrorTextCase{0, "Success"},
    ErrorTextCase{ENOENT, "No such file or directory"},
    ErrorTextCase{EACCES, "Permission denied"},
    // Codes the system has no text for.
    ErrorTextCase{-1, ""},
    ErrorTextCase{4095, ""},
    ErrorTextCase{100000, ""}));

TEST(ErrorText, EveryKnownCodeEndsInAPrintableCharacterOtherThanAFullStop) {
    for (int code = 0; code < 200; ++code) {
        const std::string text = error_text(code);
        // Codes without a text give an empty string, on which back() is undefined.
        if (text.empty()) continue;
        // Where plain char is signed, a byte from 0x80 up would be negative and fail the check
        // against 32.
        const unsigned char last = static_cast<unsigned char>(text.back());
        EXPECT_GT(last, 32) << code;
        EXPECT_NE(last, '.') << code;
    }
}

TEST(LastErrorText, ReadsErrnoAtTheCall) {
    errno = EACCES;
    EXPECT_EQ(last_error_text(), "Permission denied");
    errno = 0;
    EXPECT_EQ(last_error_text(), "Success");
}

TEST(ErrorReport, SystemTextThenTheRoutine) {
    errno = ENOENT;
    const ErrorReport report = make_error_report("procedure TMainForm.rebild_thumb;");
    EXPECT_EQ(report.system_message, "No such file or directory");
    // The routine's name is appended unchanged, so a name starting with "procedure" gives the word
    // twice.
    EXPECT_EQ(report.routine_line, "Error in procedure procedure TMainForm.rebild_thumb;");
}

TEST(ErrorReport, CodeWithoutTextGivesAnEmptyFirstLine) {
    errno = 4095;
    const ErrorReport report = make_error_report("Tmake_thumbnails_in_folder.Execute;");
    EXPECT_EQ(report.system_message, "");
    EXPECT_EQ(report.routine_line, "Error in procedure Tmake_thumbnails_in_folder.Execute;");
}

}  // namespace
}  // namespace vignettory
