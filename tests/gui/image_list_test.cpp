// SPDX-License-Identifier: GPL-3.0-or-later
// The image list keeps its pictures packed: what the icon list paints must
// still be, pixel for pixel, the square the thumbnail routine made, at the
// screen's resolution. ctest runs this file at device pixel ratios 1, 1.25,
// 1.5, 1.75 and 2.

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <QtMath>
#include <QtTest>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/thumb_test_window.h"
#include "thumbs/picture/pixels/placeholder.h"
#include "thumbs/making/thumbnail_routine.h"
#include "thumbs/image_numbers.h"
#include "thumbs/thumb_sizes.h"

using namespace vignettory;
using namespace vignettory::test;

namespace {

// Fine colour noise, so that the packed bytes have to keep every pixel.
Rgb noisy(int x, int y) {
    // Casting to an unsigned type before multiplying makes overflow wrap instead of being
    // undefined. The result depends on x and y alone, so each run encodes the same pixels. For x =
    // 1, y = 0, h is 0x0466F45D, whose three low bytes give the colour (93, 244, 102).
    const std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16)};
}

// Runs the thumbnail routine without a window: log messages are dropped and the last square handed
// over is kept for the caller to read.
class KeepSquare : public ThumbnailHost {
public:
    void send_log_message(const std::string&) override {}
    void update_thumbnails(const Picture& thumb_bitmap) override { square = thumb_bitmap; }
    Picture square;
};

// What the routine itself makes of the file at `edge` screen pixels.
Picture routine_picture(const std::string& folder, const std::string& name, int edge) {
    // The host lives only for this call, so the routine must have handed over its square before it
    // returns. If it hands over none, the result is a default-constructed Picture.
    KeepSquare host;
    process_image_in_folder(folder, name, edge, host);
    return host.square;
}

QImage as_rgb32(const Picture& picture) {
    // The inner QImage only wraps the picture's bytes, and its rows must be contiguous. The
    // explicit stride matters because QImage would otherwise expect rows padded to four bytes: a
    // 50-pixel row here is 150 bytes, not 152. Converting to another format makes an image with
    // its own pixels, which may outlive the picture, as it does in routine_square.
    return QImage(picture.row(0), picture.width(), picture.height(), picture.width() * 3,
                  QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

QImage routine_square(const std::string& folder, const std::string& name, int edge) {
    return as_rgb32(routine_picture(folder, name, edge));
}

// Compares row by row with no bounds check, so the caller must make sure that the part fits at
// this position. Both images must be Format_RGB32, four bytes a pixel; a part 64 pixels wide
// compares 256 bytes in each row.
bool lies_at(const QImage& image, int left, int top, const QImage& part) {
    const auto row_bytes = static_cast<std::size_t>(part.width()) * sizeof(QRgb);
    for (int y = 0; y < part.height(); ++y) {
        const uchar* painted = image.constScanLine(top + y) + static_cast<std::ptrdiff_t>(left) * 4;
        if (std::memcmp(painted, part.constScanLine(y), row_bytes) != 0) return false;
    }
    return true;
}

// Whether `part` appears whole, unchanged, somewhere inside `area` of `image`.
bool contains_exactly(const QImage& image, const QRect& area, const QImage& part) {
    // Clipping to the image keeps lies_at from reading outside it, since an item's area may reach
    // a pixel past the edge.
    const QRect search = area.intersected(image.rect());
    // QRect::bottom() is the last row inside, hence the + 1. With a search area of rows 10 to 75
    // and a part 64 high, the tops tried are 10, 11 and 12. A part higher than the area gets no
    // position and the answer is false.
    for (int top = search.top(); top + part.height() <= search.bottom() + 1; ++top) {
        for (int left = search.left(); left + part.width() <= search.right() + 1; ++left) {
            if (lies_at(image, left, top, part)) return true;
        }
    }
    return false;
}

// The smallest rectangle that holds every pixel of `colour` inside `area`.
QRect bounds_of(const QImage& image, const QRect& area, QRgb colour) {
    // Starts as a null rectangle, which adds nothing to a union. If the colour does not occur, the
    // result stays null, with width and height 0.
    QRect bounds;
    const QRect search = area.intersected(image.rect());
    for (int y = search.top(); y <= search.bottom(); ++y) {
        for (int x = search.left(); x <= search.right(); ++x) {
            // The match is exact, so pixels blended with the background at a soft edge do not
            // count.
            if (image.pixel(x, y) == colour) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// An item's area in the device pixels of a painting at `ratio`, a pixel
// wider on each side for rounding.
QRect device_area(const QRect& item, qreal ratio) {
    // right() and bottom() are inclusive, so 1 is added before scaling to get the item's far edge.
    // An item from x = 10 to 73 at 1.25 runs from 12.5 to 92.5; flooring and ceiling give 12 and
    // 93, and the final widening 11 and 94.
    return QRect(QPoint(qFloor(item.left() * ratio), qFloor(item.top() * ratio)),
                 QPoint(qCeil((item.right() + 1) * ratio), qCeil((item.bottom() + 1) * ratio)))
        .adjusted(-1, -1, 1, 1);
}

struct PhotoFolder {
    ScratchFolder folder;
    // Names only the files to run through the routine, and must match what the constructor writes.
    // The text file is left out because ListShowing gives it the placeholder.
    std::vector<std::string> pictures{"wide.jpg", "tall.jpg", "square.jpg"};

    PhotoFolder() {
        folder.write("wide.jpg", encode_jpeg(90, 60, noisy));
        folder.write("tall.jpg", encode_jpeg(30, 70, noisy));
        folder.write("square.jpg", encode_jpeg(50, 50, noisy));
        folder.write("notes.txt", text_bytes("not a picture"));
    }
};

// An icon list of its own showing the folder's files, with pictures made
// for a screen of `ratio`, whatever the screen it is on.
struct ListShowing {
    // Declared before the view, which is given its address, so that it is destroyed after the
    // view.
    TImageList images;
    TListView view;

    ListShowing(const PhotoFolder& photos, int edge, qreal ratio, TImageList::UnpackCheck unpack_check = {})
        : images(edge, ratio, std::move(unpack_check)) {
        // The placeholder goes in ahead of the thumbnails: notes.txt refers to it by
        // kPlaceholderImage, and the unpacking test takes index 0 to be the placeholder and higher
        // indexes to be thumbnails.
        images.Add(make_placeholder(edge, images.device_edge()));
        for (const std::string& name : photos.pictures) {
            // The routine is run at the device edge, not the logical one, because Add throws for
            // any other size.
            add_item(name, images.Add(routine_picture(photos.folder.path(), name, images.device_edge())));
        }
        add_item("notes.txt", kPlaceholderImage);
        show_items();
    }

    // Three items, each a square of one colour.
    ListShowing(Rgb colour, int edge, qreal ratio) : images(edge, ratio) {
        images.Add(make_placeholder(edge, images.device_edge()));
        // One stored picture serves all three items, which share its index.
        const int square = images.Add(Picture(images.device_edge(), images.device_edge(), colour));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) add_item(name, square);
        show_items();
    }

    void add_item(const std::string& name, int image_index) {
        view.Items().append(name);
        // The item just appended is the last one, so the image index has to be set before another
        // name is appended.
        view.Items().set_image_index(view.Items().count() - 1, image_index);
    }

    void show_items() {
        // Large enough for the tests to find each item wholly inside the viewport without
        // scrolling.
        view.resize(900, 600);
        view.Items().finish_listing();
        view.SetLargeImages(&images);
    }

    // What the view paints on a device of `ratio`.
    QImage painted(qreal ratio) {
        QWidget* viewport = view.viewport();
        QPixmap canvas(viewport->size() * ratio);
        // The canvas is sized in device pixels, and the ratio must be set before rendering.
        // Without it the viewport would be drawn at one pixel a point into the top left part of
        // the canvas.
        canvas.setDevicePixelRatio(ratio);
        // Gives every pixel a defined value before the viewport is painted over it.
        canvas.fill(Qt::magenta);
        viewport->render(&canvas);
        return canvas.toImage().convertToFormat(QImage::Format_RGB32);
    }
};

std::unique_ptr<TMainForm> form_showing(const std::string& folder, int size_index) {
    auto form = created_form();
    form->show();
    // The size is chosen before the folder, so the folder's thumbnails are made at that size. The
    // worker is finished before the form is returned, so callers can read the results at once.
    form->thumb_size_ComboBox->setCurrentIndex(size_index);
    select_folder(*form, folder);
    finish_worker(*form);
    return form;
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first for its rows. The names and types in QFETCH must match the columns added there.
class ImageListTest : public QObject {
    Q_OBJECT

private slots:
    void itemPicturesAreTheRoutinesSquaresAtTheScreensResolution_data();
    void itemPicturesAreTheRoutinesSquaresAtTheScreensResolution();
    void paintedItemsAreTheRoutinesSquares_data();
    void paintedItemsAreTheRoutinesSquares();
    void paintedItemsAreTheRoutinesSquaresAtEveryScale_data();
    void paintedItemsAreTheRoutinesSquaresAtEveryScale();
    void picturesMadeForAnotherScaleFillTheirItems_data();
    void picturesMadeForAnotherScaleFillTheirItems();
    void picturesThatCannotBeUnpackedShowThePlaceholderOrNothing_data();
    void picturesThatCannotBeUnpackedShowThePlaceholderOrNothing();
    void picturesNotOfTheListsSizeAreRefused_data();
    void picturesNotOfTheListsSizeAreRefused();
};

void ImageListTest::itemPicturesAreTheRoutinesSquaresAtTheScreensResolution_data() {
    QTest::addColumn<int>("size_index");
    for (std::size_t i = 0; i < Thumb_sizes.size(); ++i) {
        // The row carries the index, which is what the form's combo box takes, while the size
        // itself names the row in the output.
        QTest::addRow("%d", Thumb_sizes[i]) << static_cast<int>(i);
    }
}

void ImageListTest::itemPicturesAreTheRoutinesSquaresAtTheScreensResolution() {
    QFETCH(int, size_index);
    const PhotoFolder photos;
    const auto form = form_showing(photos.folder.path(), size_index);
    // Taken from the view, so the expected values follow whatever scale the test was started at.
    const qreal ratio = form->ListView->devicePixelRatioF();
    const int edge = Thumb_sizes.at(static_cast<std::size_t>(size_index));
    const int device_edge = TImageList::device_edge_for(edge, ratio);
    QCOMPARE(form->thumb_image_list()->device_edge(), device_edge);

    const ThumbnailListModel& items = form->ListView->Items();
    // Three photographs and the text file. This also keeps the loop below from passing on an empty
    // list.
    QCOMPARE(items.count(), 4);
    for (int row = 0; row < items.count(); ++row) {
        const std::string& name = items.file_name(row);
        const QPixmap shown = items.data(items.index(row), Qt::DecorationRole).value<QPixmap>();
        // QPixmap::size() counts device pixels, while the ratio tells Qt how many points they
        // cover: 188 pixels at 1.25 are drawn over about 150 points.
        QCOMPARE(shown.size(), QSize(device_edge, device_edge));
        QCOMPARE(shown.devicePixelRatio(), ratio);
        const QImage expected = name == "notes.txt" ? as_rgb32(make_placeholder(edge, device_edge))
                                                    : routine_square(photos.folder.path(), name, device_edge);
        // Both sides are brought to the same format first, so the comparison is of pixels alone.
        QVERIFY2(shown.toImage().convertToFormat(QImage::Format_RGB32) == expected, name.c_str());
    }
}

void ImageListTest::paintedItemsAreTheRoutinesSquares_data() {
    itemPicturesAreTheRoutinesSquaresAtTheScreensResolution_data();
}

void ImageListTest::paintedItemsAreTheRoutinesSquares() {
    QFETCH(int, size_index);
    const PhotoFolder photos;
    const auto form = form_showing(photos.folder.path(), size_index);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const qreal ratio = form->ListView->devicePixelRatioF();
    const int device_edge =
        TImageList::device_edge_for(Thumb_sizes.at(static_cast<std::size_t>(size_index)), ratio);
    form->ListView->Items().announce_pending();
    // A selected item may be painted with a tint over its icon, which an exact comparison would
    // not accept.
    form->ListView->clearSelection();

    QWidget* viewport = form->ListView->viewport();
    const ThumbnailListModel& items = form->ListView->Items();
    int checked = 0;
    for (int row = 0; row < items.count(); ++row) {
        const std::string& name = items.file_name(row);
        if (name == "notes.txt") continue;
        // A window fitted to a small screen shows only some items at once.
        form->ListView->scrollTo(items.index(row), QAbstractItemView::PositionAtTop);
        // The grab and the item's rectangle are both taken after scrolling, so they describe the
        // same scroll position.
        const QImage painted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect item = form->ListView->visualRect(items.index(row));
        // An item cut off by the viewport cannot show its whole square, so it is skipped rather
        // than failed.
        if (!viewport->rect().contains(item)) continue;
        QVERIFY2(contains_exactly(painted, device_area(item, ratio),
                                  routine_square(photos.folder.path(), name, device_edge)),
                 name.c_str());
        ++checked;
    }
    // Fails the test if every item was skipped, so that it cannot pass without comparing anything.
    QVERIFY(checked > 0);
}

void ImageListTest::paintedItemsAreTheRoutinesSquaresAtEveryScale_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("edge");
    for (const qreal ratio : {1.25, 1.5, 1.75, 2.0}) {
        for (const int edge : Thumb_sizes) {
            QTest::addRow("scale %g, %d", ratio, edge) << ratio << edge;
        }
    }
}

// Painted at a fractional scale, an icon's side is a fraction of a pixel
// (150 points at 1.25 are 187.5 pixels), and the picture made for it (188
// pixels) must still show unscaled.
void ImageListTest::paintedItemsAreTheRoutinesSquaresAtEveryScale() {
    QFETCH(qreal, ratio);
    QFETCH(int, edge);
    const PhotoFolder photos;
    ListShowing list(photos, edge, ratio);
    list.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    const QImage painted = list.painted(ratio);
    const int device_edge = list.images.device_edge();
    const ThumbnailListModel& items = list.view.Items();
    for (int row = 0; row < items.count(); ++row) {
        const std::string& name = items.file_name(row);
        const QRect item = list.view.visualRect(items.index(row));
        // Unlike the test on the form, no item may be skipped here: the view has a fixed size
        // meant to hold them all.
        QVERIFY2(list.view.viewport()->rect().contains(item), name.c_str());
        const QImage expected = name == "notes.txt"
                                    ? as_rgb32(make_placeholder(edge, device_edge))
                                    : routine_square(photos.folder.path(), name, device_edge);
        QVERIFY2(contains_exactly(painted, device_area(item, ratio), expected), name.c_str());
    }
}

void ImageListTest::picturesMadeForAnotherScaleFillTheirItems_data() {
    QTest::addColumn<qreal>("made_at");
    QTest::addColumn<qreal>("painted_at");
    QTest::addColumn<int>("edge");
    // Covers pictures that must shrink (2 to 1, 1.75 to 1.25) and ones that must grow (1 to 2,
    // 1.25 to 1.5).
    const std::pair<qreal, qreal> changes[] = {{2.0, 1.0}, {1.0, 2.0}, {1.25, 1.5}, {1.75, 1.25}};
    for (const auto& [made_at, painted_at] : changes) {
        for (const int edge : Thumb_sizes) {
            QTest::addRow("made at %g, painted at %g, %d", made_at, painted_at, edge)
                << made_at << painted_at << edge;
        }
    }
}

// The window has moved to a screen of another scale, and the pictures made
// for the old one are painted until they are made again: each fills its
// icon's room, neither spilling over the caption and the neighbours nor
// sitting in a corner.
void ImageListTest::picturesMadeForAnotherScaleFillTheirItems() {
    QFETCH(qreal, made_at);
    QFETCH(qreal, painted_at);
    QFETCH(int, edge);
    // A single colour survives scaling, so the size of the painted square can be measured where
    // noisy pixels could no longer be compared.
    ListShowing list(kRed, edge, made_at);
    list.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    const QImage painted = list.painted(painted_at);
    // The icon's side in device pixels of the new screen. For 150 points made at 1.25 and painted
    // at 1.5 it is 225; the 188-pixel picture drawn unscaled would miss that by 37.
    const qreal room = edge * painted_at;
    const ThumbnailListModel& items = list.view.Items();
    for (int row = 0; row < items.count(); ++row) {
        const QRect item = list.view.visualRect(items.index(row));
        const QRect square = bounds_of(painted, device_area(item, painted_at), qRgb(kRed.r, kRed.g, kRed.b));
        // Two pixels are allowed because an icon's edge can fall inside a pixel, and blended edge
        // pixels are not counted. A square that was not painted at all measures 0 and fails.
        QVERIFY2(std::abs(square.width() - room) <= 2 && std::abs(square.height() - room) <= 2,
                 qPrintable(QStringLiteral("%1 x %2 for %3").arg(square.width()).arg(square.height()).arg(room)));
    }
}

void ImageListTest::picturesThatCannotBeUnpackedShowThePlaceholderOrNothing_data() {
    QTest::addColumn<bool>("placeholder_fails_too");
    QTest::newRow("thumbnail fails") << false;
    QTest::newRow("placeholder fails too") << true;
}

// Unpacking takes memory while Qt paints; a failure there must not unwind
// through Qt's painting.
void ImageListTest::picturesThatCannotBeUnpackedShowThePlaceholderOrNothing() {
    QFETCH(bool, placeholder_fails_too);
    const PhotoFolder photos;
    // The check stands in for running out of memory. With the flag false, index 0 still unpacks
    // and the thumbnails fall back to it; with it true, nothing unpacks. The flag is captured by
    // value because the list keeps the check beyond this statement.
    ListShowing list(photos, 64, 1.0, [placeholder_fails_too](int index) {
        if (index > 0 || placeholder_fails_too) throw std::bad_alloc();
    });
    const QImage placeholder = as_rgb32(make_placeholder(64, 64));
    list.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    const QImage painted = list.painted(1.0);

    const ThumbnailListModel& items = list.view.Items();
    for (int row = 0; row < items.count(); ++row) {
        const QVariant shown = items.data(items.index(row), Qt::DecorationRole);
        const QRect item = list.view.visualRect(items.index(row));
        if (placeholder_fails_too) {
            // An invalid QVariant tells the view that the item has no picture, so the item is
            // painted without one.
            QVERIFY(!shown.isValid());
            QVERIFY(!contains_exactly(painted, device_area(item, 1.0), placeholder));
        } else {
            QCOMPARE(shown.value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32), placeholder);
            QVERIFY(contains_exactly(painted, device_area(item, 1.0), placeholder));
        }
    }
}

void ImageListTest::picturesNotOfTheListsSizeAreRefused_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The list in this test has a logical edge of 64, so it takes 64 x 64 at ratio 1 and 128 x 128
    // at ratio 2. Width and height are each wrong alone in one row, so checking only one of them
    // would not be enough.
    QTest::newRow("smaller") << 1.0 << 63 << 63;
    QTest::newRow("larger") << 1.0 << 65 << 65;
    QTest::newRow("wider only") << 1.0 << 65 << 64;
    QTest::newRow("taller only") << 1.0 << 64 << 65;
    QTest::newRow("empty") << 1.0 << 0 << 0;
    QTest::newRow("logical size on a 2x screen") << 2.0 << 64 << 64;
    QTest::newRow("larger than the device size") << 2.0 << 129 << 129;
}

void ImageListTest::picturesNotOfTheListsSizeAreRefused() {
    QFETCH(qreal, ratio);
    QFETCH(int, width);
    QFETCH(int, height);
    TImageList images(64, ratio);
    images.Add(make_placeholder(64, images.device_edge()));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, images.Add(Picture(width, height, kBlack)));
    // Only the placeholder is counted: a refused picture must leave the list as it was.
    QCOMPARE(images.count(), 1);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(ImageListTest)
#include "image_list_test.moc"
