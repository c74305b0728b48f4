// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt Test's QTRY_* macros for tests that wait, wrapped. From Qt 6.8 on, the
// macros turn the timeout into a std::chrono count and back into int, and
// -Wconversion reports that conversion, Qt's own code, at every use. The
// wrappers silence -Wconversion for the macro's expansion alone; the rest of
// a test keeps the warning.

#include <QTest>

#define VIGNETTORY_WITHOUT_CONVERSION_WARNINGS(...)          \
    do {                                                     \
        _Pragma("GCC diagnostic push")                       \
        _Pragma("GCC diagnostic ignored \"-Wconversion\"")   \
        __VA_ARGS__;                                         \
        _Pragma("GCC diagnostic pop")                        \
    } while (false)

#define TRY_VERIFY(expr) VIGNETTORY_WITHOUT_CONVERSION_WARNINGS(QTRY_VERIFY(expr))
#define TRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    VIGNETTORY_WITHOUT_CONVERSION_WARNINGS(QTRY_VERIFY_WITH_TIMEOUT(expr, timeout))
#define TRY_COMPARE(actual, expected) \
    VIGNETTORY_WITHOUT_CONVERSION_WARNINGS(QTRY_COMPARE(actual, expected))
