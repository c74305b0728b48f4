// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order in which a folder's names are shown, the one file managers use:
// letters by the user's collation with case set aside (`Älteres` among the
// A's, `apple` beside `Apple`), runs of digits by their value (`IMG_2`
// before `IMG_10`), and names that still compare equal (`photo.jpg` and
// `Photo.jpg`) by their bytes, so that the order is total and the same on
// every run and every file system. The collation is ICU's, with numeric
// ordering, at its secondary strength: accents count, case does not. A dot
// comes before every other character, as in GNOME's order of file names, so
// that a name's stem decides before what follows it: `photo.jpg` before
// `photo (2).jpg` and `photo_1.jpg`, `event.h` before `eventlog.c`.
//
// Names are bytes. Each byte that is not part of a well-formed UTF-8
// sequence counts as a character of its own, U+10FF00 plus the byte's value
// (the last private use plane): such characters collate after every letter,
// digit and sign, among themselves in the order of their bytes. So a name
// with a stray Latin-1 byte, `caf\xe9`, comes after `café` and `cafz` and
// before `cag`: the valid parts decide first.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vignettory {

// The collation locale the C library would take from the environment:
// LC_ALL, else LC_COLLATE, else LANG, as an ICU locale id ("de_DE" for
// "de_DE.UTF-8@euro"); "" (Unicode's root order) for "C", "POSIX" or none.
std::string collation_locale_from_environment();
// The same from `variable`, which gives a variable's value or nullptr.
std::string collation_locale_from(const std::function<const char*(const char* name)>& variable);

// The positions of `names` in that order under `locale` (an ICU locale id,
// "" for the root order): element k is the position of the k-th name shown.
// `stop_asked` is asked now and then; nothing comes back once it said yes.
// Throws std::runtime_error when no collator can be had, std::bad_alloc
// when memory runs out.
std::optional<std::vector<std::size_t>> natural_order(const std::vector<std::string>& names,
                                                      const std::string& locale,
                                                      const std::function<bool()>& stop_asked = {});

}  // namespace vignettory
