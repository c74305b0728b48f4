// SPDX-License-Identifier: GPL-3.0-or-later
// What of the command line reaches Qt: the program name and the choice of
// platform and display, nothing that changes what the program shows.

#include <QObject>
#include <QtTest>
#include <cstddef>
#include <string>
#include <vector>

#include "app/qt_arguments.h"

using namespace vignettory;
using Arguments = std::vector<std::string>;

// Each data row pairs a command line with the arguments expected to remain of it. The test builds
// a C-style argv from the first list, hands it to QtArguments and checks the outcome as strings
// and as the argc and argv pair. QTest runs the test once per row, so a new case needs only a new
// row.
class QtArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void keepsOnlyTheChoiceOfDisplay_data() {
        QTest::addColumn<Arguments>("given");
        QTest::addColumn<Arguments>("kept");
        QTest::newRow("name alone") << Arguments{"vignettory"} << Arguments{"vignettory"};
        QTest::newRow("options that change the window")
            << Arguments{"vignettory", "-qwindowtitle", "XYZ", "-style", "fusion", "-reverse",
                         "--stylesheet", "x.qss", "-qwindowgeometry", "10x10", "-title", "T"}
            << Arguments{"vignettory"};
        QTest::newRow("platform and display, with one dash or two")
            << Arguments{"vignettory", "-platform", "xcb", "-reverse", "--display", ":1"}
            << Arguments{"vignettory", "-platform", "xcb", "--display", ":1"};
        // The word after -platform is taken as its value whatever it looks like, so -reverse stays
        // here though the row above drops it.
        QTest::newRow("a display option's value is not read as an option")
            << Arguments{"vignettory", "-platform", "-reverse"}
            << Arguments{"vignettory", "-platform", "-reverse"};
        QTest::newRow("a platform option without its value")
            << Arguments{"vignettory", "-platform"} << Arguments{"vignettory"};
        QTest::newRow("plain words") << Arguments{"vignettory", "/home", "platform"}
                                     << Arguments{"vignettory"};
        // With argc 0 the argv passed in holds just the null pointer, and argv()[0] must be null
        // too.
        QTest::newRow("no name at all") << Arguments{} << Arguments{};
    }

    void keepsOnlyTheChoiceOfDisplay() {
        QFETCH(Arguments, given);
        QFETCH(Arguments, kept);
        std::vector<const char*> argv;
        // The pointers borrow from the strings in given, which must stay unchanged while argv is
        // in use.
        for (const std::string& argument : given) argv.push_back(argument.c_str());
        // Ends the array as main's argv ends; argc does not count it.
        argv.push_back(nullptr);

        QtArguments arguments(static_cast<int>(given.size()), argv.data());
        QCOMPARE(arguments.kept(), kept);
        QCOMPARE(arguments.argc(), static_cast<int>(kept.size()));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            QCOMPARE(std::string(arguments.argv()[i]), kept[i]);
        }
        // The kept list must be null-terminated as well, right after its last argument.
        QCOMPARE(arguments.argv()[kept.size()], nullptr);
    }
};

QTEST_MAIN(QtArgumentsTest)
#include "qt_arguments_test.moc"
