// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/shown_name.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/param_name.h"

namespace vignettory {
namespace {

// One file name as raw bytes and the text expected for it. Both sides are byte strings, so a case
// can hold names that are not valid UTF-8.
struct NameCase {
    // Tells the cases apart in the test output and is not part of the check. GoogleTest accepts
    // only letters, digits and underscores in generated test names, and no duplicates, hence the
    // run-together words.
    const char* name;
    // A std::string rather than a char pointer, because a name may hold a NUL byte. Such a case
    // must pass its length, as in std::string("a\0b", 3); built from the bare literal it would end
    // after the "a".
    std::string bytes;
    // A doubled backslash in these literals is one backslash in the result, so "\\n" expects two
    // visible characters, while "\xc3\x84" expects the two bytes of a letter left as they were.
    std::string shown;
};

class ShownName : public testing::TestWithParam<NameCase> {};

TEST_P(ShownName, IsTheNameWithWhatMisleadsEscaped) {
    // Compared byte for byte, so a character that should stay must come back in its very encoding,
    // not merely look the same.
    EXPECT_EQ(shown_name(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, ShownName, testing::Values(
    NameCase{"Plain", "holiday 2024.jpg", "holiday 2024.jpg"},
    NameCase{"Empty", "", ""},
    NameCase{"TextBeyondAscii", "\xc3\x84pfel \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7.jpg",
             "\xc3\x84pfel \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7.jpg"},
    NameCase{"BackslashDoubledQuotesKept", "a\\b \"c\".jpg", "a\\\\b \"c\".jpg"},
    NameCase{"ASpelledEscapeDiffersFromTheByte", "caf\\xe9.jpg", "caf\\\\xe9.jpg"},
    NameCase{"LineFeed", "two\nlines.jpg", "two\\nlines.jpg"},
    NameCase{"TabAndCarriageReturn", "a\tb\rc", "a\\tb\\rc"},
    NameCase{"Escape", "\x1b[31mred.jpg", "\\x1b[31mred.jpg"},
    NameCase{"OtherC0Controls", std::string("\x01\x07\x08\x0b\x0c\x1f", 6), "\\x01\\x07\\x08\\x0b\\x0c\\x1f"},
    NameCase{"ANulByte", std::string("a\0b", 3), "a\\x00b"},
    NameCase{"Delete", "a\x7f", "a\\x7f"},
    NameCase{"C1Controls", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f\xc2\xa0", "\\u0080\\u0085\\u009b\\u009f\xc2\xa0"},
    NameCase{"RightToLeftOverride", "rtl-\xe2\x80\xaegpj.exe", "rtl-\\u202egpj.exe"},
    NameCase{"EmbeddingsOverridesAndPop",
             "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
    NameCase{"Isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
    NameCase{"Marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
    NameCase{"LineAndParagraphSeparators", "a\xe2\x80\xa8z\xe2\x80\xa9", "a\\u2028z\\u2029"},
    NameCase{"NeighboursOfTheBidirectionalControlsStay",
             "\xe2\x80\xaf\xe2\x81\xb0\xd8\x9b", "\xe2\x80\xaf\xe2\x81\xb0\xd8\x9b"},
    NameCase{"InvisibleFormatCharacters",
             "a\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xe2\x81\xa4\xef\xbb\xbf\xc2\xad.jpg",
             "a\\u200b\\u200c\\u200d\\u2060\\u2064\\ufeff\\u00ad.jpg"},
    NameCase{"NeighboursOfTheInvisibleCharactersStay",
             "\xe2\x80\x8a\xe2\x80\x90\xe2\x81\x9f\xef\xbb\xbe\xc2\xac\xc2\xae",
             "\xe2\x80\x8a\xe2\x80\x90\xe2\x81\x9f\xef\xbb\xbe\xc2\xac\xc2\xae"},
    NameCase{"CombiningGraphemeJoiner", "a\xcd\x8f.jpg", "a\\u034f.jpg"},
    NameCase{"HangulFillers", "\xe1\x85\x9f\xe1\x85\xa0\xe3\x85\xa4\xef\xbe\xa0",
             "\\u115f\\u1160\\u3164\\uffa0"},
    NameCase{"MongolianVowelSeparator", "a\xe1\xa0\x8e.jpg", "a\\u180e.jpg"},
    NameCase{"VariationSelectors", "a\xef\xb8\x80\xef\xb8\x8f.jpg", "a\\ufe00\\ufe0f.jpg"},
    // The emoji presentation selector too: two names that differ only in it look alike.
    NameCase{"PresentationSelectorAfterAnEmoji", "\xe2\x9d\xa4\xef\xb8\x8f.jpg", "\xe2\x9d\xa4\\ufe0f.jpg"},
    NameCase{"TagCharactersWithEightDigits", "a\xf3\xa0\x80\x81.jpg\xf3\xa0\x80\x80\xf3\xa0\x81\xbf",
             "a\\U000e0001.jpg\\U000e0000\\U000e007f"},
    NameCase{"NeighboursOfTheNewlyInvisibleStay",
             "\xcd\x8e\xcd\x90\xe1\x85\x9e\xe1\x85\xa1\xe1\xa0\x90\xe3\x85\xa3\xe3\x85\xa5"
             "\xef\xb7\xbc\xef\xb8\x90\xef\xbe\x9f\xef\xbe\xa1\xf3\xa1\x80\x80",
             "\xcd\x8e\xcd\x90\xe1\x85\x9e\xe1\x85\xa1\xe1\xa0\x90\xe3\x85\xa3\xe3\x85\xa5"
             "\xef\xb7\xbc\xef\xb8\x90\xef\xbe\x9f\xef\xbe\xa1\xf3\xa1\x80\x80"},
    // The rest of what Unicode says shows as nothing where it is not
    // supported (Default_Ignorable_Code_Point), unassigned code points of
    // those blocks included: a font that learns them later still draws none.
    NameCase{"KhmerInherentVowels", "a\xe1\x9e\xb4\xe1\x9e\xb5.jpg", "a\\u17b4\\u17b5.jpg"},
    NameCase{"MongolianFreeVariationSelectors", "a\xe1\xa0\x8b\xe1\xa0\x8d\xe1\xa0\x8f.jpg",
             "a\\u180b\\u180d\\u180f.jpg"},
    NameCase{"DeprecatedFormatCharacters", "a\xe2\x81\xa5\xe2\x81\xaa\xe2\x81\xaf.jpg",
             "a\\u2065\\u206a\\u206f.jpg"},
    NameCase{"ReservedBeforeTheSpecials", "a\xef\xbf\xb0\xef\xbf\xb8.jpg", "a\\ufff0\\ufff8.jpg"},
    NameCase{"ShorthandFormatControls", "a\xf0\x9b\xb2\xa0" "\xf0\x9b\xb2\xa3.jpg",
             "a\\U0001bca0\\U0001bca3.jpg"},
    NameCase{"MusicalFormatCharacters", "a\xf0\x9d\x85\xb3\xf0\x9d\x85\xba.jpg",
             "a\\U0001d173\\U0001d17a.jpg"},
    NameCase{"VariationSelectorsSupplement", "a\xf3\xa0\x84\x80\xf3\xa0\x87\xaf.jpg\xf3\xa0\xbf\xbf",
             "a\\U000e0100\\U000e01ef.jpg\\U000e0fff"},
    NameCase{"NeighboursOfTheOtherInvisiblesStay",
             "\xe1\x9e\xb3\xe1\x9e\xb6\xe1\xa0\x8a\xe2\x81\xb0\xef\xbf\xb9"
             "\xf0\x9b\xb2\x9f\xf0\x9b\xb2\xa4\xf0\x9d\x85\xb2\xf0\x9d\x85\xbb",
             "\xe1\x9e\xb3\xe1\x9e\xb6\xe1\xa0\x8a\xe2\x81\xb0\xef\xbf\xb9"
             "\xf0\x9b\xb2\x9f\xf0\x9b\xb2\xa4\xf0\x9d\x85\xb2\xf0\x9d\x85\xbb"},
    NameCase{"Latin1Bytes", "caf\xe9.jpg", "caf\\xe9.jpg"},
    NameCase{"AnotherLatin1Byte", "caf\xe8.jpg", "caf\\xe8.jpg"},
    NameCase{"ALoneContinuationByte", "a\x80z", "a\\x80z"},
    NameCase{"ASequenceCutShort", "a\xe2\x82", "a\\xe2\\x82"},
    NameCase{"ASequenceCutShortBeforeText", "\xe2\x82z", "\\xe2\\x82z"},
    NameCase{"OverlongForms", "\xc0\xaf\xe0\x80\xaf\xc1\xbf", "\\xc0\\xaf\\xe0\\x80\\xaf\\xc1\\xbf"},
    NameCase{"ASurrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    NameCase{"BeyondU10ffff", "\xf4\x90\x80\x80\xf5\x80", "\\xf4\\x90\\x80\\x80\\xf5\\x80"},
    NameCase{"TheHighestCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}), test::ParamName());

}  // namespace
}  // namespace vignettory
