// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/picture_printing.h"

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace vignettory {
namespace {

// Turns pictures and colours into text for GoogleTest's failure messages, and compares two
// pictures. A picture prints its sides; if it is small enough, letters_for() gives each colour a
// letter, letter_of() looks the letters up again to draw the rows, and a legend follows. An empty
// letter map means that only the sides are printed. same_pixels() reports a count and the first
// difference instead of drawing both pictures.
constexpr int kMaxSideAsLetters = 48;

// Letters that name the colours tests use most, so that a failure reads like
// the drawings in the tests; every other colour gets a letter still free.
const std::map<char, Rgb> kNamedColours = {
    {'k', kBlack},      {'w', kWhite},        {'r', {255, 0, 0}},   {'g', {0, 255, 0}},
    {'b', {0, 0, 255}}, {'y', {255, 255, 0}}, {'c', {0, 255, 255}},
};
// Leaves out the seven letters of kNamedColours, so that no letter can stand for two colours.
// These 45 are the limit for colours without a fixed letter.
constexpr std::string_view kFreeLetters = "adefhijlmnopqstuvxzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A letter for every colour of the picture; empty when there are too many.
std::map<char, Rgb> letters_for(const Picture& picture) {
    std::map<char, Rgb> letters;
    std::size_t next_free = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb p = picture.pixel(x, y);
            bool known = false;
            for (const auto& [letter, colour] : letters) known = known || colour == p;
            if (known) continue;
            char letter = 0;
            for (const auto& [name, colour] : kNamedColours) {
                if (colour == p) letter = name;
            }
            if (letter == 0) {
                // Free letters go out in reading order, 'a' to the first unnamed colour and 'd' to
                // the second. A 46th finds none left, and the empty map gives up the whole
                // drawing.
                if (next_free == kFreeLetters.size()) return {};
                letter = kFreeLetters[next_free++];
            }
            letters[letter] = p;
        }
    }
    return letters;
}

char letter_of(const std::map<char, Rgb>& letters, Rgb pixel) {
    for (const auto& [letter, colour] : letters) {
        if (colour == pixel) return letter;
    }
    return '?';
}

}  // namespace

void PrintTo(const Rgb& colour, std::ostream* out) {
    *out << '(' << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ')';
}

void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.width() << " x " << picture.height();
    // A side of 48 is still drawn; one of 49 is not, however short the other side.
    if (picture.width() > kMaxSideAsLetters || picture.height() > kMaxSideAsLetters) return;
    const std::map<char, Rgb> letters = letters_for(picture);
    if (letters.empty()) return;
    for (int y = 0; y < picture.height(); ++y) {
        *out << '\n';
        for (int x = 0; x < picture.width(); ++x) *out << letter_of(letters, picture.pixel(x, y));
    }
    // The map is ordered by letter, so capitals come before small letters whatever their order in
    // the picture.
    for (const auto& [letter, colour] : letters) {
        *out << '\n' << letter << ' ';
        PrintTo(colour, out);
    }
}

namespace test {

testing::AssertionResult same_pixels(const Picture& actual, const Picture& expected) {
    // Sizes have to match first, because the loops below read both pictures within the bounds of
    // `actual`.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return testing::AssertionFailure() << "the picture is " << actual.width() << " x " << actual.height()
                                           << ", not " << expected.width() << " x " << expected.height();
    }
    long differ = 0;
    int first_x = -1;
    int first_y = -1;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) == expected.pixel(x, y)) continue;
            // Only the first difference in reading order is kept: with pixels (5, 0) and (1, 2)
            // differing, the message counts 2 and names (5, 0).
            if (differ++ == 0) {
                first_x = x;
                first_y = y;
            }
        }
    }
    if (differ == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << differ << " of " << actual.width() * actual.height() << " pixels differ, the first at (" << first_x
           << ", " << first_y << "): " << testing::PrintToString(actual.pixel(first_x, first_y)) << " where "
           << testing::PrintToString(expected.pixel(first_x, first_y)) << " was expected";
}

}  // namespace test
}  // namespace vignettory
