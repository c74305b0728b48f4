// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/application_title.h"

#include <gtest/gtest.h>

namespace vignettory {
namespace {

// Runs application_title over executable paths and compares the title it gives: folders are
// dropped, the file name ends at its first full stop, and letters after the first are lowered
// while the first keeps its case, so MyViewer gives Myviewer and .hidden an empty title.
struct TitleCase {
    const char* executable;
    const char* expected;
};

class ApplicationTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitle, FileNameUpToItsFirstFullStopInTitleCase) {
    EXPECT_EQ(application_title(GetParam().executable), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ApplicationTitle, testing::Values(
    TitleCase{"/usr/bin/vignettory", "vignettory"},
    TitleCase{"/opt/VIGNETTORY", "Vignettory"},
    TitleCase{"./build/Picture.Browser.v2.bin", "Picture"},
    TitleCase{"MyViewer", "Myviewer"},
    TitleCase{"/home/u.name/bin/x.y", "x"},
    TitleCase{"/tmp/.hidden", ""},
    TitleCase{"/tmp/ÄBC.run", "Äbc"}));

}  // namespace
}  // namespace vignettory
