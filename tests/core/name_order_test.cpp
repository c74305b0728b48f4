// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/name_order.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vignettory {
namespace {

struct OrderCase {
    const char* what;
    std::string locale;
    std::vector<std::string> shown;  // the names in the order they are shown
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.what; }

// The names in `order`.
std::vector<std::string> in_order(const std::vector<std::string>& names, const std::vector<std::size_t>& order) {
    std::vector<std::string> ordered;
    for (const std::size_t at : order) ordered.push_back(names.at(at));
    return ordered;
}

class NaturalOrder : public testing::TestWithParam<OrderCase> {};

// Whatever order the names come in, they go out in the one written here.
TEST_P(NaturalOrder, PutsNamesWhereAFileManagerShowsThem) {
    const OrderCase& c = GetParam();
    std::vector<std::string> names = c.shown;
    std::reverse(names.begin(), names.end());
    std::mt19937 scramble(7);
    for (int round = 0; round < 3; ++round) {
        const std::optional<std::vector<std::size_t>> order = natural_order(names, c.locale);
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(in_order(names, *order), c.shown) << "round " << round;
        std::shuffle(names.begin(), names.end(), scramble);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NaturalOrder, testing::Values(
    OrderCase{"root collation", "", {
        // A dot before anything, other signs before digits, digits before
        // letters.
        ".hidden", " space.jpg", "_thumb.jpg", "-dash.jpg", "(1).jpg",
        // Runs of digits by their value.
        "9 lives.jpg", "10 lives.jpg",
        // Accents after the plain letter, among the same letters; case set
        // aside, then the bytes: upper case first.
        "Alteres", "\xc3\x84lteres", "APPLE.jpg", "Apple.jpg", "apple.jpg", "Azur",
        // The decomposed é ties with the composed one, and the bytes decide;
        // a stray Latin-1 byte (0xe9) comes after every letter.
        "cafe", "cafe\xcc\x81", "caf\xc3\xa9", "cafz", "caf\xe9", "cag",
        // A leading zero only breaks a tie.
        "IMG_0002.jpg", "IMG_2.jpg", "img_3.jpg", "IMG_10.jpg",
        // The stem first.
        "Photo.JPG", "photo.jpg", "photo (2).jpg", "photo (10).jpg", "photo_1.jpg", "photograph.jpg",
        "trip 9", "trip 10",
        // An overlong form and a sequence cut short are stray bytes too.
        "x", "xa", "x\xc0\xaf", "x\xc3",
        "zoo",
        // Names of stray bytes last, each byte a character of its own.
        "\xfe", "\xfez", "\xff", "\xff" "a"}},
    OrderCase{"German: umlauts among their letters", "de_DE",
              {"Alteres", "\xc3\x84lteres", "\xc3\x85re", "Azur", "\xc3\x96l", "Oslo", "Zebra"}},
    OrderCase{"Swedish: \xc3\x85, \xc3\x84, \xc3\x96 after Z", "sv_SE",
              {"Alteres", "Azur", "Oslo", "Zebra", "\xc3\x85re", "\xc3\x84lteres", "\xc3\x96l"}},
    OrderCase{"a camera's names past 9999", "", {
        "DSC_0001.JPG", "DSC_0002.JPG", "DSC_0010.JPG", "DSC_0021.JPG", "DSC_0100.JPG", "DSC_0101.JPG",
        "DSC_9999.JPG", "DSC_10000.JPG"}},
    OrderCase{"a phone's names", "", {
        "IMG_20240502_093144.jpg", "IMG_20240502_103144.jpg", "IMG_20240502_103144_1.jpg",
        "IMG_20240502_103145.jpg", "IMG_20240503_000001.jpg"}}));

TEST(NaturalOrderStop, AStopGivesNothing) {
    const std::vector<std::string> names = {"b", "a"};
    EXPECT_FALSE(natural_order(names, "", [] { return true; }).has_value());
    EXPECT_EQ(natural_order(names, "", [] { return false; }), (std::vector<std::size_t>{1, 0}));
}

struct EnvironmentCase {
    std::map<std::string, std::string> variables;
    const char* locale;
};

class CollationLocale : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(CollationLocale, ComesFromTheEnvironmentAsTheCLibraryTakesIt) {
    const EnvironmentCase& c = GetParam();
    const auto lookup = [&](const char* variable) -> const char* {
        const auto found = c.variables.find(variable);
        return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(collation_locale_from(lookup), c.locale);
}

INSTANTIATE_TEST_SUITE_P(Variables, CollationLocale, testing::Values(
    EnvironmentCase{{{"LC_ALL", "sv_SE.UTF-8"}, {"LC_COLLATE", "de_DE.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, "sv_SE"},
    EnvironmentCase{{{"LC_COLLATE", "de_DE.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, "de_DE"},
    EnvironmentCase{{{"LC_ALL", ""}, {"LC_COLLATE", ""}, {"LANG", "de_DE.UTF-8@euro"}}, "de_DE"},
    EnvironmentCase{{{"LANG", "C.UTF-8"}}, ""},
    EnvironmentCase{{{"LC_ALL", "POSIX"}, {"LC_COLLATE", "de_DE.UTF-8"}}, ""},
    EnvironmentCase{{}, ""}));

}  // namespace
}  // namespace vignettory
