// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names as cameras and phones give them: a day's shooting of a phone
// (IMG_20240502_103144.jpg, the time of each shot, now and then two within a
// second), an iPhone's numbered shots (IMG_0001.JPG) and a camera card's
// (DSC_0001.JPG).

#include <cstdio>
#include <string>
#include <vector>

namespace vignettory::test {

// `count` shots of 2 May 2024 from 08:00:17 on, at times that increase.
inline std::vector<std::string> phone_names(int count) {
    std::vector<std::string> names;
    int second = 8 * 3600 + 17;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_20240502_%02d%02d%02d.jpg", second / 3600 % 24,
                      second / 60 % 60, second % 60);
        names.emplace_back(name);
        // Bursts a second apart, between gaps of half a minute to four.
        second += i % 9 == 4 ? 1 : 30 + i * 53 % 220;
    }
    return names;
}

// `prefix` and the numbers 1 to `count` in four digits, then `extension`:
// numbered_names("IMG_", 300, ".JPG") is IMG_0001.JPG ... IMG_0300.JPG.
inline std::vector<std::string> numbered_names(const std::string& prefix, int count,
                                               const std::string& extension) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i % 10000);
        names.push_back(prefix + number + extension);
    }
    return names;
}

}  // namespace vignettory::test
