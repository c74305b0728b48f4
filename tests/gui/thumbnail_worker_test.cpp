// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail worker seen from the main window: stopping it, a failure that
// ends it, a modal window while it runs, the window closed under it, what it
// reads ahead when the folder changes, a medium that stalls under it, and the
// decoders that make its next pictures.
//
// Right after a rebuild has returned the new worker waits in its first
// hand-over, because the main thread has not served it yet; the tests lean on
// that to stop or close at a known point.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <unistd.h>
#include <QMetaObject>
#include <QObject>
#include <QProgressBar>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <vector>
#include "app/progress_bar.h"
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>

#include "app/termination_request.h"
#include "log/log_form.h"
#include "platform/core/left_behind.h"
#include "tests/support/stalled_opens.h"
#include "thumbs/making/folder_thumbnails.h"
#include "thumbs/making/thumbnail_cache.h"
#include "tests/support/modal.h"
#include "tests/support/thumb_test_window.h"
#include "tests/support/try_wait.h"
#include "thumbs/image_numbers.h"
#include "thumbs/thumb_sizes.h"

using namespace vignettory;
using namespace vignettory::test;
using vignettory::test::when_modal_shows;

namespace {

constexpr char kExecuteLine[] = "Error in procedure Tmake_thumbnails_in_folder.Execute;";
constexpr char kUpdateLine[] = "Error in procedure Tmake_thumbnails_in_folder.Update_thumbnails;";

MakingOptions with_decoders(int decoders) {
    MakingOptions making;
    making.decoders = decoders;
    return making;
}

// A folder of `count` small BMPs, every one a picture.
void write_pictures(const ScratchFolder& folder, int count) {
    for (int i = 0; i < count; ++i) {
        folder.write("picture" + std::to_string(i) + ".bmp", solid_bmp(12, 12, kBlue));
    }
}

std::vector<int> image_indexes(const TMainForm& form) {
    std::vector<int> indexes;
    const ThumbnailListModel& items = form.ListView->Items();
    for (int row = 0; row < items.count(); ++row) indexes.push_back(items.image_index(row));
    return indexes;
}

// The worker's lines: the last `count` messages of the log.
QStringList last_messages(const TMainForm& form, qsizetype count) {
    const QStringList messages = messages_of(form);
    return messages.mid(messages.size() - count);
}

}  // namespace

class ThumbnailWorkerTest : public QObject {
    Q_OBJECT

private slots:
    // The orders written out below are the root collation's, which a locale
    // without one of its own, as C, has.
    void initTestCase() { qputenv("LC_ALL", "C.UTF-8"); }
    void stopDuringTheListingKeepsTheFirstItem();
    void itemsComeInNaturalOrderEachWithItsOwnPicture();
    void stopDuringTheProcessingKeepsWhatIsDone_data();
    void stopDuringTheProcessingKeepsWhatIsDone();
    void stepFailureEndsTheWorkerThroughItsGuard_data();
    void stepFailureEndsTheWorkerThroughItsGuard();
    void rebuildWhileProcessingKeepsTheOldThumbnailsOut_data();
    void rebuildWhileProcessingKeepsTheOldThumbnailsOut();
    void workerGoesOnWhileTheLogWindowIsOpen();
    void closingTheWindowStopsTheWorker_data();
    void closingTheWindowStopsTheWorker();
    void folderChangeAsksNoFurtherReadAheadOfTheOldFolder();
    void rebuildLeavesAWorkerStuckOnTheMediumBehind_data();
    void rebuildLeavesAWorkerStuckOnTheMediumBehind();
    void closingTheWindowLeavesAStuckWorkerBehind();
    void terminationEndsTheProgramWhileAStallNeverEnds();
    void decodersHandOverWhatTheWorkerAloneDoes_data();
    void decodersHandOverWhatTheWorkerAloneDoes();
    void folderChangeEndsEveryDecodersWork();
    void anEntryTheListRefusesIsNeitherReadNorMadeAhead();
    void aFolderSeenAgainOpensOnlyWhatItMustMakeAgain();
};

namespace {

// A main window that asks its worker to stop while it adds the first item.
class FormStoppingAtTheFirstItem : public TMainForm {
public:
    void add_file_item(const std::string& name) override {
        TMainForm::add_file_item(name);
        if (file_item_count() == 1) thumb_thread()->Terminate();
    }
};

}  // namespace

void ThumbnailWorkerTest::stopDuringTheListingKeepsTheFirstItem() {
    const ScratchFolder folder;
    write_pictures(folder, 3);
    const auto form = std::make_unique<FormStoppingAtTheFirstItem>();
    form->FormCreate();
    select_folder(*form, folder.path());

    QCOMPARE(finish_worker(*form), kWorkerDone);
    QCOMPARE(item_names(*form), std::vector<std::string>{"picture0.bmp"});
    QCOMPARE(image_indexes(*form), std::vector<int>{kPlaceholderImage});
    QCOMPARE(form->thumb_image_list()->count(), 1);
    QCOMPARE(form->ProgressBar->maximum(), 0);
    QCOMPARE(form->ProgressBar->value(), 0);
}

// Whatever order the file system keeps the folder in (ext4 lists by a hash
// of the name, tmpfs newest first), the items come in the order a file
// manager shows, and each gets the thumbnail of its own file: the whole
// folder was read and put in order before the first item was added.
void ThumbnailWorkerTest::itemsComeInNaturalOrderEachWithItsOwnPicture() {
    struct Named {
        const char* name;
        Rgb colour;
    };
    const std::vector<Named> shown = {
        {"\xc3\x84lteres.bmp", kRed}, {"IMG_2.bmp", kGreen},   {"img_9.bmp", kBlue},
        {"IMG_10.bmp", kRed},           {"IMG_100.bmp", kGreen}, {"photo.bmp", kBlue},
        {"Photo (2).bmp", kRed},        {"trip 9.bmp", kGreen},  {"trip 10.bmp", kBlue},
        {"Zebra.bmp", kRed}};
    const ScratchFolder folder;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Every third name in turn, round the list: a fixed scramble.
        const Named& file = shown[(i * 3) % shown.size()];
        folder.write(file.name, solid_bmp(12, 12, file.colour));
    }
    const auto form = created_form();
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);

    std::vector<std::string> names;
    for (const Named& file : shown) names.push_back(file.name);
    QCOMPARE(item_names(*form), names);
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        QCOMPARE(form->ListView->Items().image_index(row), row + 1);
        QVERIFY2(near(shown_picture(*form, row).pixel(kStartEdge / 2, kStartEdge / 2),
                      shown[static_cast<std::size_t>(row)].colour),
                 shown[static_cast<std::size_t>(row)].name);
    }
}

void ThumbnailWorkerTest::stopDuringTheProcessingKeepsWhatIsDone_data() {
    QTest::addColumn<bool>("after_first_item");
    QTest::addColumn<std::vector<int>>("expected_indexes");
    QTest::newRow("before the first item") << false << std::vector<int>{kPlaceholderImage, kPlaceholderImage, kPlaceholderImage};
    QTest::newRow("after the first item") << true << std::vector<int>{1, kPlaceholderImage, kPlaceholderImage};
}

void ThumbnailWorkerTest::stopDuringTheProcessingKeepsWhatIsDone() {
    QFETCH(bool, after_first_item);
    QFETCH(std::vector<int>, expected_indexes);
    const ScratchFolder folder;
    write_pictures(folder, 3);
    const auto form = created_form();
    ThumbnailListModel& items = form->ListView->Items();
    const auto stop = [&] { form->thumb_thread()->Terminate(); };
    if (after_first_item) {
        connect(&items, &QAbstractItemModel::dataChanged, this, stop);
    } else {
        connect(&items, &ThumbnailListModel::listing_finished, this, stop);
    }

    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    QCOMPARE(item_names(*form), listing_order(folder.path()));
    QCOMPARE(image_indexes(*form), expected_indexes);
    QCOMPARE(form->thumb_image_list()->count(), after_first_item ? 2 : 1);
    QCOMPARE(form->ProgressBar->maximum(), 2);
    QCOMPARE(form->ProgressBar->value(), 0);
}

namespace {
// Where a slot takes the items away from under the worker.
enum class ItemsTaken { when_the_listing_ends, as_the_second_item_is_handed_over };
}  // namespace

void ThumbnailWorkerTest::stepFailureEndsTheWorkerThroughItsGuard_data() {
    QTest::addColumn<ItemsTaken>("when");
    QTest::addColumn<QStringList>("routine_lines");
    // The name lookup that follows fails and reaches Execute's guard.
    QTest::newRow("when the listing ends")
        << ItemsTaken::when_the_listing_ends << QStringList{kExecuteLine};
    // Update_thumbnails reports its own failure and the worker goes on, until
    // the next name lookup fails.
    QTest::newRow("as the second item is handed over")
        << ItemsTaken::as_the_second_item_is_handed_over << QStringList{kUpdateLine, kExecuteLine};
}

void ThumbnailWorkerTest::stepFailureEndsTheWorkerThroughItsGuard() {
    QFETCH(ItemsTaken, when);
    QFETCH(QStringList, routine_lines);
    const ScratchFolder folder;
    write_pictures(folder, 3);
    const auto form = created_form();
    ThumbnailListModel& items = form->ListView->Items();
    if (when == ItemsTaken::when_the_listing_ends) {
        connect(&items, &ThumbnailListModel::listing_finished, this, [&] { items.clear(); });
    } else {
        connect(form->ProgressBar, &QProgressBar::valueChanged, this, [&](int position) {
            if (position == 1) items.clear();
        });
    }

    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerFailed);
    // Each routine line follows the system's text for the last-error code.
    const QStringList lines = last_messages(*form, 2 * routine_lines.size());
    for (qsizetype i = 0; i < routine_lines.size(); ++i) {
        QVERIFY(!lines[2 * i].startsWith(QStringLiteral("Error in procedure")));
        QCOMPARE(lines[2 * i + 1], routine_lines[i]);
    }
    QCOMPARE(items.count(), 0);
}

void ThumbnailWorkerTest::rebuildWhileProcessingKeepsTheOldThumbnailsOut_data() {
    QTest::addColumn<int>("from_size");  // the size selector's positions
    QTest::addColumn<int>("to_size");
    QTest::addColumn<bool>("other_folder");
    QTest::newRow("folder change") << 5 << 5 << true;
    QTest::newRow("size 200 to 24") << 5 << 0 << false;
    QTest::newRow("size 24 to 200") << 0 << 5 << false;
}

// The old worker makes one more thumbnail while the rebuild waits for it. A
// thumbnail of the wrong size is refused with an error report, one of the
// old folder shows red.
void ThumbnailWorkerTest::rebuildWhileProcessingKeepsTheOldThumbnailsOut() {
    QFETCH(int, from_size);
    QFETCH(int, to_size);
    QFETCH(bool, other_folder);
    // Pictures that take milliseconds each, so that the main thread, having
    // served the first thumbnail, goes back to its event loop before the
    // worker asks for the next step. Decoders would have the next ones ready
    // by then (folderChangeEndsEveryDecodersWork stops them).
    const ScratchFolder old_folder;
    const Bytes red_picture = encode_jpeg(1000, 1000, [](int, int) { return kRed; });
    for (int i = 0; i < 4; ++i) {
        old_folder.write("old" + std::to_string(i) + ".jpg", red_picture);
    }
    const ScratchFolder new_folder;
    for (int i = 0; i < 3; ++i) {
        new_folder.write("new" + std::to_string(i) + ".bmp", solid_bmp(30, 30, kBlue));
    }
    const auto form = created_form(with_decoders(0));
    form->thumb_size_ComboBox->setCurrentIndex(from_size);
    ThumbnailListModel& items = form->ListView->Items();

    bool rebuilt = false;
    const auto rebuild = [&] {
        // Served from the event loop right after the first thumbnail, before
        // the worker's next step: it is between two pictures.
        QVERIFY(!form->thumb_thread()->Finished());
        QCOMPARE(form->ProgressBar->maximum(), 3);
        if (other_folder) {
            select_folder(*form, new_folder.path());
        } else {
            form->thumb_size_ComboBox->setCurrentIndex(to_size);
        }
        rebuilt = true;
    };
    QMetaObject::Connection first_thumbnail;
    first_thumbnail = connect(&items, &QAbstractItemModel::dataChanged, this, [&] {
        disconnect(first_thumbnail);
        QMetaObject::invokeMethod(this, rebuild, Qt::QueuedConnection);
    });
    select_folder(*form, old_folder.path());
    TRY_VERIFY(rebuilt);
    QCOMPARE(finish_worker(*form), kWorkerDone);

    const std::string& shown_folder = other_folder ? new_folder.path() : old_folder.path();
    const int edge = Thumb_sizes[static_cast<std::size_t>(other_folder ? from_size : to_size)];
    QCOMPARE(messages_of(*form).filter(QStringLiteral("Error in procedure")), QStringList());
    QCOMPARE(item_names(*form), listing_order(shown_folder));
    QCOMPARE(form->thumb_image_list()->edge(), edge);
    QCOMPARE(form->thumb_image_list()->count(), items.count() + 1);
    for (int row = 0; row < items.count(); ++row) {
        QCOMPARE(items.image_index(row), row + 1);
        const QImage shown = shown_picture(*form, row);
        QCOMPARE(shown.size(), QSize(edge, edge));
        QVERIFY(near(shown.pixel(edge / 2, edge / 2), other_folder ? kBlue : kRed));
    }
}

void ThumbnailWorkerTest::workerGoesOnWhileTheLogWindowIsOpen() {
    const ScratchFolder folder;
    write_pictures(folder, 4);
    for (int i = 0; i < 8; ++i) folder.write("text" + std::to_string(i) + ".txt", text_bytes("text"));
    const auto form = created_form();
    const TLogForm log_form(form.get());
    ThumbnailListModel& items = form->ListView->Items();
    bool listed_while_open = false;
    connect(&items, &ThumbnailListModel::listing_finished, this,
            [&] { listed_while_open = log_form.isVisible(); });

    select_folder(*form, folder.path());
    QCOMPARE(items.count(), 0);
    // Closes the log window once the worker has ended, all of it served
    // by the window's own loop.
    when_modal_shows([&](QWidget* modal) {
        auto* poll = new QTimer(modal);
        connect(poll, &QTimer::timeout, modal, [&, modal, poll] {
            if (!form->thumb_thread()->Finished()) return;
            poll->stop();
            modal->close();
        });
        poll->start(5);
    });
    form->ShowLog_ButtonClick();

    QVERIFY(!log_form.isVisible());
    QVERIFY(listed_while_open);
    QCOMPARE(items.count(), 12);
    QCOMPARE(form->thumb_image_list()->count(), 5);
    QCOMPARE(form->ProgressBar->value(), 11);
    QCOMPARE(finish_worker(*form), kWorkerDone);
}

namespace {
enum class ClosedWhile { listing, processing };
}  // namespace

void ThumbnailWorkerTest::closingTheWindowStopsTheWorker_data() {
    QTest::addColumn<ClosedWhile>("closed_while");
    QTest::newRow("listing") << ClosedWhile::listing;
    QTest::newRow("processing") << ClosedWhile::processing;
}

void ThumbnailWorkerTest::closingTheWindowStopsTheWorker() {
    QFETCH(ClosedWhile, closed_while);
    const ScratchFolder folder;
    write_pictures(folder, 6);
    auto form = created_form();
    QSignalSpy added(form->program_log(), &ProgramLog::entry_added);
    bool close_requested = false;
    // Closed from the event loop right after the first thumbnail: the worker
    // is then making the next one or waiting to hand its name over.
    connect(&form->ListView->Items(), &QAbstractItemModel::dataChanged, this, [&] {
        if (close_requested) return;
        close_requested = true;
        QMetaObject::invokeMethod(this, [&] { form.reset(); }, Qt::QueuedConnection);
    });

    select_folder(*form, folder.path());
    if (closed_while == ClosedWhile::listing) {
        form.reset();
    } else {
        TRY_VERIFY(form == nullptr);
    }

    QCOMPARE(MainForm, nullptr);
    QVERIFY(!added.isEmpty());
    QCOMPARE(message_of(added.last().first().toString()), QStringLiteral("Program begin to destroy ..."));
    // Whatever the worker might still have posted finds nothing to do.
    const qsizetype lines = added.size();
    QCoreApplication::processEvents();
    QCOMPARE(added.size(), lines);
}

namespace {

// Set in the copy of this test that runs under strace: the folder to make its
// scratch folders in.
constexpr char kTracedRunVariable[] = "VIGNETTORY_TRACED_READ_AHEAD_BASE";
constexpr char kChangeMark[] = "folder-change-mark";

// A main window that runs `on_name` once, inside the worker's hand-over of
// the name of item `index`.
class FormServingAName : public TMainForm {
public:
    FormServingAName(int index, std::function<void()> on_name) : index_(index), on_name_(std::move(on_name)) {}

    std::string file_item_name(int index) const override {
        if (index == index_ && on_name_) std::exchange(on_name_, nullptr)();
        return TMainForm::file_item_name(index);
    }

private:
    int index_;
    mutable std::function<void()> on_name_;
};

// The old folder has more pictures than are ever read ahead at once, so that
// the worker, had it gone on asking, would ask for one it never asked before.
void change_folder_while_processing(const std::string& base) {
    const ScratchFolder old_folder(base);
    write_pictures(old_folder, 24);
    const ScratchFolder new_folder(base);
    write_pictures(new_folder, 2);
    bool changed = false;
    TMainForm* shown = nullptr;
    // The second item's name: the first picture has asked for those after it,
    // and the worker is past the loop's own stop test, so only the stop test
    // that guards the read-ahead keeps it from asking for one more.
    const auto form = std::make_unique<FormServingAName>(1, [&] {
        // The worker waits in the hand-over, so the stop is certain to be
        // seen before it asks for anything more. A failing open of a name the
        // trace can find marks the moment.
        shown->thumb_thread()->Terminate();
        const int mark = ::open(old_folder.file(kChangeMark).c_str(), O_RDONLY | O_CLOEXEC);
        if (mark >= 0) ::close(mark);
        // The view changes folders once the hand-over is over.
        QMetaObject::invokeMethod(
            shown,
            [&] {
                select_folder(*shown, new_folder.path());
                changed = true;
            },
            Qt::QueuedConnection);
    });
    shown = form.get();
    form->FormCreate();
    select_folder(*form, old_folder.path());
    TRY_VERIFY(changed);
    QCOMPARE(finish_worker(*form), kWorkerDone);
    QCOMPARE(item_names(*form), listing_order(new_folder.path()));
}

}  // namespace

// The old worker still makes the picture whose name it was handed while the
// view changed folders, but asks the system to read nothing more of the old
// folder ahead. strace shows each request with the file it is for.
void ThumbnailWorkerTest::folderChangeAsksNoFurtherReadAheadOfTheOldFolder() {
    const QByteArray traced_base = qgetenv(kTracedRunVariable);
    if (!traced_base.isEmpty()) {
        change_folder_while_processing(traced_base.toStdString());
        return;
    }
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        QFAIL("strace is needed: install it (make deps does)");
    }
    const ScratchFolder base;
    const std::string trace_path = base.file("trace.txt");
    // Leak checking stops the world with ptrace, which strace already holds.
    const std::string command = std::string(kTracedRunVariable) + "='" + base.path() +
                                "' ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=openat,fadvise64 -o '" +
                                trace_path + "' '" + QCoreApplication::applicationFilePath().toStdString() +
                                "' folderChangeAsksNoFurtherReadAheadOfTheOldFolder >'" + base.file("out.txt") +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    QFile output(QString::fromStdString(base.file("out.txt")));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QVERIFY2(status == 0, output.readAll().constData());

    QFile trace(QString::fromStdString(trace_path));
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = trace.readAll().split('\n');
    qsizetype mark = -1;
    QByteArray old_folder;
    for (qsizetype i = 0; i < lines.size() && mark < 0; ++i) {
        const qsizetype at = lines[i].indexOf(kChangeMark);
        if (lines[i].contains("openat(") && at >= 0) {
            mark = i;
            const qsizetype start = lines[i].indexOf(base.path().c_str());
            old_folder = lines[i].mid(start, at - start);
        }
    }
    QVERIFY2(mark >= 0, "the change of folder is not in the trace");
    const auto asks_for_old_folder = [&](const QByteArray& line) {
        return line.contains("fadvise64(") && line.contains(old_folder);
    };
    QVERIFY2(std::any_of(lines.begin(), lines.begin() + mark, asks_for_old_folder),
             "the trace shows no read-ahead of the old folder before the change");
    for (qsizetype i = mark + 1; i < lines.size(); ++i) {
        QVERIFY2(!asks_for_old_folder(lines[i]), lines[i].constData());
    }
}

namespace {

constexpr char kLeftBehindLine[] = "Worker left behind on a stalled medium: \"";

QString left_behind_line(const std::string& folder) {
    return QString::fromLatin1(kLeftBehindLine) + QString::fromStdString(folder) + u'"';
}

// Pictures of a size that takes the decoders a moment each, a picture whose
// open stalls on command, and a file that is no picture.
void write_folder_with_stuck_picture(const ScratchFolder& folder) {
    for (int i = 0; i < 6; ++i) folder.write("picture" + std::to_string(i) + ".bmp", solid_bmp(40, 40, kBlue));
    folder.write("stuck.bmp", solid_bmp(40, 40, kRed));
    folder.write("notes.txt", text_bytes("notes"));
}

}  // namespace

void ThumbnailWorkerTest::rebuildLeavesAWorkerStuckOnTheMediumBehind_data() {
    QTest::addColumn<bool>("other_folder");
    QTest::newRow("folder change") << true;
    QTest::newRow("size change") << false;
}

// The stall outlasts the rebuild: the rebuild returns all the same, says so
// in one line, and nothing the stuck worker does when its open returns
// reaches the new view.
void ThumbnailWorkerTest::rebuildLeavesAWorkerStuckOnTheMediumBehind() {
    QFETCH(bool, other_folder);
    StalledOpens medium;
    const ScratchFolder stalled_folder;
    write_folder_with_stuck_picture(stalled_folder);
    const ScratchFolder other;
    write_pictures(other, 3);
    medium.stall("stuck.bmp");
    // The worker alone, so that the thread stuck in the open is the one the
    // rebuild stops: a decoder stuck there is not waited for at all.
    const auto form = created_form(with_decoders(0));
    select_folder(*form, stalled_folder.path());
    TRY_VERIFY(medium.stalled() > 0);

    if (other_folder) {
        select_folder(*form, other.path());
    } else {
        form->thumb_size_ComboBox->setCurrentIndex(0);
    }
    QVERIFY(medium.stalled() > 0);  // the rebuild did not wait for the medium
    QVERIFY(messages_of(*form).contains(left_behind_line(stalled_folder.path())));
    QVERIFY(left_behind::threads() > 0);
    QCOMPARE(finish_worker(*form), kWorkerDone);

    const std::string& shown = other_folder ? other.path() : stalled_folder.path();
    const std::vector<std::string> names = listing_order(shown);
    QCOMPARE(item_names(*form), names);
    const QStringList passed_over = messages_of(*form).filter(QStringLiteral("Passed over"));
    // The same folder again: the new worker does not stall on the file the
    // old one still reads.
    QCOMPARE(passed_over, other_folder ? QStringList()
                                       : QStringList{QString::fromStdString(still_being_read_line("stuck.bmp"))});
    const int pictures = other_folder ? 3 : 6;
    QCOMPARE(form->thumb_image_list()->count(), pictures + 1);

    const qsizetype lines = messages_of(*form).size();
    medium.release();
    TRY_COMPARE(left_behind::threads(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(messages_of(*form).size(), lines);
    QCOMPARE(item_names(*form), names);
    QCOMPARE(form->thumb_image_list()->count(), pictures + 1);
    QVERIFY(messages_of(*form).filter(QStringLiteral("Error in procedure")).isEmpty());
}

void ThumbnailWorkerTest::closingTheWindowLeavesAStuckWorkerBehind() {
    StalledOpens medium;
    const ScratchFolder folder;
    write_folder_with_stuck_picture(folder);
    medium.stall("stuck.bmp");
    auto form = created_form(with_decoders(0));  // the worker is the thread stuck in the open
    QSignalSpy added(form->program_log(), &ProgramLog::entry_added);
    select_folder(*form, folder.path());
    TRY_VERIFY(medium.stalled() > 0);

    form.reset();
    QVERIFY(medium.stalled() > 0);
    QCOMPARE(message_of(added.last().first().toString()), QStringLiteral("Program begin to destroy ..."));
    QCOMPARE(message_of(added[added.size() - 2].first().toString()), left_behind_line(folder.path()));
    medium.release();
    TRY_COMPARE(left_behind::threads(), 0);
}

namespace {
constexpr char kTerminationChildVariable[] = "VIGNETTORY_STALL_FOR_EVER_FOLDER";
constexpr int kEndedWithAStallLeft = 42;

// In a process of its own: a stall that never ends, SIGTERM, and the end
// of the program as app/main.cpp ends it.
[[noreturn]] void end_on_termination_while_stalled(const std::string& folder) {
    StalledOpens* const medium = new StalledOpens;  // never released
    medium->stall("stuck.bmp");
    close_windows_on_termination_request();
    auto form = created_form();
    form->show();
    select_folder(*form, folder);
    while (medium->stalled() == 0) QCoreApplication::processEvents();
    ::kill(::getpid(), SIGTERM);
    while (form->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.reset();
    left_behind::end_process_if_any(kEndedWithAStallLeft);
    std::_Exit(1);
}
}  // namespace

void ThumbnailWorkerTest::terminationEndsTheProgramWhileAStallNeverEnds() {
    const QByteArray child_folder = qgetenv(kTerminationChildVariable);
    if (!child_folder.isEmpty()) end_on_termination_while_stalled(child_folder.toStdString());
    const ScratchFolder folder;
    write_folder_with_stuck_picture(folder);
    // Were the end to wait for the stalled worker, the child would never end:
    // timeout ends it after a while that no machine needs.
    const std::string command = std::string(kTerminationChildVariable) + "='" + folder.path() +
                                "' timeout -s KILL 60 '" +
                                QCoreApplication::applicationFilePath().toStdString() +
                                "' terminationEndsTheProgramWhileAStallNeverEnds >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), kEndedWithAStallLeft);
}

namespace {

// Good pictures of several sizes, broken ones, empty ones and files that are
// no picture, mixed.
void write_mixed_folder(const ScratchFolder& folder) {
    for (int i = 0; i < 5; ++i) {
        folder.write("photo" + std::to_string(i) + ".jpg",
                     encode_jpeg(120 + 37 * i, 90 + 11 * i, [i](int x, int y) {
                         return Rgb{static_cast<std::uint8_t>(x * 2 + i * 40), static_cast<std::uint8_t>(y), 90};
                     }));
        folder.write("plain" + std::to_string(i) + ".bmp", solid_bmp(10 + i, 30 - i, kBlue));
    }
    folder.write("text.jpg", text_bytes("no picture at all"));
    Bytes cut = solid_bmp(50, 50, kRed);
    cut.resize(80);
    folder.write("cut.bmp", cut);
    folder.write("empty.bmp", {});
    folder.write("empty.jpeg", {});
    Bytes truncated = solid_jpeg(300, 200, kRed);
    truncated.resize(truncated.size() / 2);
    folder.write("truncated.jpg", truncated);
    folder.write("readme.txt", text_bytes("text"));
    folder.write("noextension", text_bytes("text"));
}

struct View {
    QStringList lines;
    std::vector<int> indexes;
    std::vector<QImage> pictures;
};

View shown_view(int decoders, const std::string& folder) {
    const auto form = created_form(with_decoders(decoders));
    const qsizetype first = messages_of(*form).size();
    select_folder(*form, folder);
    finish_worker(*form);
    View view{messages_of(*form, first), image_indexes(*form), {}};
    for (int row = 0; row < form->ListView->Items().count(); ++row) view.pictures.push_back(shown_picture(*form, row));
    return view;
}

}  // namespace

void ThumbnailWorkerTest::decodersHandOverWhatTheWorkerAloneDoes_data() {
    QTest::addColumn<int>("decoders");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("five") << 5;
    QTest::newRow("more than files") << 40;
}

// The same lines in the same order, the same squares for the same items.
void ThumbnailWorkerTest::decodersHandOverWhatTheWorkerAloneDoes() {
    QFETCH(int, decoders);
    const ScratchFolder folder;
    write_mixed_folder(folder);
    const View alone = shown_view(0, folder.path());
    QCOMPARE(alone.lines.filter(QStringLiteral("Error to load")).size(), 2);
    for (int round = 0; round < 3; ++round) {
        const View with_decoders = shown_view(decoders, folder.path());
        QCOMPARE(with_decoders.lines, alone.lines);
        QCOMPARE(with_decoders.indexes, alone.indexes);
        QVERIFY(with_decoders.pictures == alone.pictures);
    }
}

// Once the view moves to another folder, no decoder takes another picture of
// the old one: those in hand when the stop came are all that follow it.
void ThumbnailWorkerTest::folderChangeEndsEveryDecodersWork() {
    constexpr int kDecoders = 4;
    StalledOpens opens;  // stalls nothing, records every open
    const ScratchFolder old_folder;
    const Bytes picture = encode_jpeg(600, 400, [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0}; });
    for (int i = 0; i < 40; ++i) old_folder.write("old" + std::to_string(i) + ".jpg", picture);
    const ScratchFolder new_folder;
    write_pictures(new_folder, 2);
    const auto form = created_form(with_decoders(kDecoders));
    std::size_t opens_at_stop = 0;
    bool changed = false;
    QMetaObject::Connection first_thumbnail;
    first_thumbnail = connect(&form->ListView->Items(), &QAbstractItemModel::dataChanged, this, [&] {
        disconnect(first_thumbnail);
        form->thumb_thread()->Terminate();
        opens_at_stop = opens.opened().size();
        QMetaObject::invokeMethod(this, [&] {
            select_folder(*form, new_folder.path());
            changed = true;
        }, Qt::QueuedConnection);
    });
    select_folder(*form, old_folder.path());
    TRY_VERIFY(changed);
    QCOMPARE(finish_worker(*form), kWorkerDone);

    QVERIFY(messages_of(*form).filter(QString::fromLatin1(kLeftBehindLine)).isEmpty());
    QCOMPARE(left_behind::threads(), 0);
    const std::vector<std::string> opened = opens.opened();
    const auto old_opens = std::count_if(opened.begin() + static_cast<std::ptrdiff_t>(opens_at_stop), opened.end(),
                                         [&](const std::string& path) { return path.starts_with(old_folder.path()); });
    // Every decoder and the worker may each have had one picture in hand,
    // and asked the system to read the next file ahead for it.
    QVERIFY2(old_opens <= 2 * (kDecoders + 1), std::to_string(old_opens).c_str());
    QCOMPARE(item_names(*form), listing_order(new_folder.path()));
}

namespace {

constexpr char kAddLine[] = "Error in procedure Tmake_thumbnails_in_folder.Add_File_to_List;";

// A main window whose list refuses one name, as it does when it cannot grow.
class FormRefusingAName : public TMainForm {
public:
    FormRefusingAName(std::string refused, MakingOptions making)
        : TMainForm(open_with_desktop, std::move(making)), refused_(std::move(refused)) {}

    void add_file_item(const std::string& name) override {
        if (name == refused_) throw std::runtime_error("the list cannot take the item");
        TMainForm::add_file_item(name);
    }

private:
    std::string refused_;
};

}  // namespace

// An entry the list did not take has no item to make, so nothing reads or
// decodes it ahead, and the items after it get their own squares.
void ThumbnailWorkerTest::anEntryTheListRefusesIsNeitherReadNorMadeAhead() {
    StalledOpens opens;  // stalls nothing, records every open
    const ScratchFolder folder;
    write_pictures(folder, 4);
    folder.write("refused.bmp", solid_bmp(12, 12, kRed));
    auto form = std::make_unique<FormRefusingAName>("refused.bmp", with_decoders(2));
    form->FormCreate();
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);

    QCOMPARE(messages_of(*form).filter(QString::fromLatin1(kAddLine)).size(), 1);
    std::vector<std::string> names = listing_order(folder.path());
    std::erase(names, "refused.bmp");
    QCOMPARE(item_names(*form), names);
    QCOMPARE(image_indexes(*form), (std::vector<int>{1, 2, 3, 4}));
    for (const std::string& path : opens.opened()) QVERIFY2(!path.ends_with("/refused.bmp"), path.c_str());
}

// A second visit opens no picture whose square is kept, neither to make it
// nor to read it ahead; a file that failed is tried again.
void ThumbnailWorkerTest::aFolderSeenAgainOpensOnlyWhatItMustMakeAgain() {
    const ScratchFolder folder;
    write_pictures(folder, 6);
    folder.write("broken.jpg", text_bytes("not a JPEG"));
    const ScratchFolder other;
    write_pictures(other, 1);
    MakingOptions making = with_decoders(2);
    making.cache_settle = std::chrono::nanoseconds(0);  // keeps what was only just written
    const auto form = created_form(making);
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    select_folder(*form, other.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);

    StalledOpens opens;  // stalls nothing, records every open
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    QCOMPARE(form->thumb_image_list()->count(), 7);
    std::vector<std::string> opened = opens.opened();
    std::sort(opened.begin(), opened.end());
    opened.erase(std::unique(opened.begin(), opened.end()), opened.end());
    QCOMPARE(opened, std::vector<std::string>{folder.file("broken.jpg")});
}

QTEST_MAIN(ThumbnailWorkerTest)
#include "thumbnail_worker_test.moc"
