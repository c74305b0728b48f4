// SPDX-License-Identifier: GPL-3.0-or-later
// The icon list's captions: wrapped onto the item's two lines, inside a word
// where the name has no space, elided on the second line with the name's end
// kept, and whole for the item with the focus, over the items below.

#include <QApplication>
#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtMath>
#include <QtTest>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/form_metrics.h"
#include "tests/support/camera_names.h"
#include "tests/support/try_wait.h"
#include "thumbs/caption_layout.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"
#include "thumbs/picture/pixels/picture.h"
#include "thumbs/thumb_sizes.h"

using namespace vignettory;
using namespace vignettory::test;

namespace {

const QString kEllipsis(QChar(0x2026));

// The icon list as the main window has it, beside a field to move the focus
// to, for pictures of the size at the selector's `position`, holding `names`.
// Every item shows picture 0, a black square.
class CaptionWindow {
public:
    CaptionWindow(int position, const std::vector<std::string>& names)
        : edge_(Thumb_sizes[static_cast<std::size_t>(position)]),
          images_(edge_, window_.devicePixelRatioF()) {
        window_.setFont(form_font());
        view_ = new TListView(&window_);
        view_->setGeometry(0, 0, 425, 545);
        field_ = new QLineEdit(&window_);
        field_->setGeometry(0, 550, 425, 25);
        window_.resize(425, 580);
        images_.Add(Picture(images_.device_edge(), images_.device_edge(), kBlack));
        for (const std::string& name : names) view_->Items().append(name);
        view_->Items().finish_listing();
        view_->SetLargeImages(&images_);
        view_->set_font_size(Thumb_font_sizes[static_cast<std::size_t>(position)]);
        window_.show();
    }

    TListView& view() { return *view_; }
    const TListView& view() const { return *view_; }
    QLineEdit& field() { return *field_; }
    int edge() const { return edge_; }
    QModelIndex index(int row) const { return view_->model()->index(row, 0); }
    QStringList caption(int row) const { return view_->shown_caption(index(row)); }

    bool activate() {
        window_.activateWindow();
        return QTest::qWaitForWindowActive(&window_);
    }

    // The view's pixels as they are on the screen now, not painted afresh.
    QImage on_screen() const {
        const QPoint corner = view_->viewport()->mapTo(&window_, QPoint(0, 0));
        const QPixmap shot = window_.screen()->grabWindow(window_.winId(), corner.x(), corner.y(),
                                                          view_->viewport()->width(),
                                                          view_->viewport()->height());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The top `rows` rows of the picture of the item under the item `row`,
    // in viewport coordinates.
    QRect top_of_picture_below(int row, int rows) const {
        const QRect item = view_->visualRect(index(row));
        const QModelIndex below = view_->indexAt(QPoint(item.center().x(), item.top() + view_->gridSize().height() + edge_ / 2));
        const QRect under = view_->visualRect(below);
        return {under.center().x() - edge_ / 2 + 1, under.top() + 1, edge_ - 2, rows};
    }

private:
    QWidget window_;
    int edge_;
    TImageList images_;
    TListView* view_ = nullptr;
    QLineEdit* field_ = nullptr;
};

// The pixels of `area` darker than mid-grey: the black picture shows, or
// text drawn over it.
int dark_pixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(image.pixel(x, y)) < 128;
    }
    return count;
}

// The caption font at 64x64, and the width in it of `text`, rounded up.
QFont caption_font() {
    QFont font = form_font();
    font.setPointSize(Thumb_font_sizes[kStartSizePosition]);
    return font;
}

int width_of(const QString& text) {
    return qCeil(QFontMetricsF(caption_font()).horizontalAdvance(text));
}

// Whether `line` fits inside the item `row`.
bool fits(const CaptionWindow& window, int row, const QString& line) {
    const TListView& view = window.view();
    return QFontMetricsF(view.font()).horizontalAdvance(line) <= view.visualRect(window.index(row)).width();
}

std::vector<std::string> names_of(const QString& kind) {
    if (kind == u"phone") return phone_names(300);
    if (kind == u"iPhone") return numbered_names("IMG_", 300, ".JPG");
    return numbered_names("DSC_", 300, ".JPG");
}

}  // namespace

class ThumbnailCaptionTest : public QObject {
    Q_OBJECT

private slots:
    void namesOfOneShootingStayApart_data();
    void namesOfOneShootingStayApart();
    void captionBreaksAtASpaceOrInsideAWord_data();
    void captionBreaksAtASpaceOrInsideAWord();
    void longCaptionKeepsItsEnd_data();
    void longCaptionKeepsItsEnd();
    void everyItemHasTheGridsWidth();
    void itemWithTheFocusShowsItsWholeCaption();
};

void ThumbnailCaptionTest::namesOfOneShootingStayApart_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("kind");
    for (std::size_t position = 0; position < Thumb_sizes.size(); ++position) {
        for (const char* kind : {"phone", "iPhone", "camera"}) {
            const QByteArray tag = QByteArray::number(Thumb_sizes[position]) + ' ' + kind;
            QTest::newRow(tag.constData()) << static_cast<int>(position) << QString::fromLatin1(kind);
        }
    }
}

// Every caption on at most two lines, no two alike; a numbered name whole.
void ThumbnailCaptionTest::namesOfOneShootingStayApart() {
    QFETCH(int, position);
    QFETCH(QString, kind);
    const std::vector<std::string> names = names_of(kind);
    CaptionWindow window(position, names);
    QSet<QString> shown;
    for (int row = 0; row < static_cast<int>(names.size()); ++row) {
        const QStringList lines = window.caption(row);
        const QString name = QString::fromStdString(names[static_cast<std::size_t>(row)]);
        QVERIFY2(lines.size() <= kCaptionLines, qPrintable(lines.join(u'|')));
        for (const QString& line : lines) QVERIFY2(fits(window, row, line), qPrintable(line));
        if (kind != u"phone") QCOMPARE(lines.join(QString()), name);
        shown.insert(lines.join(u'\n'));
    }
    QCOMPARE(shown.size(), static_cast<qsizetype>(names.size()));
}

void ThumbnailCaptionTest::captionBreaksAtASpaceOrInsideAWord_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("as_wide_as");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("at the space") << "Holiday in Rome.jpg" << "Holiday in Ro"
                                  << QStringList{"Holiday in ", "Rome.jpg"};
    QTest::newRow("inside a word") << "IMG_20240502_103144.jpg" << "IMG_20240502_"
                                   << QStringList{"IMG_20240502_", "103144.jpg"};
    QTest::newRow("inside a word, then at a space") << "IMG_20240502_103144 copy.jpg" << "IMG_20240502_1"
                                   << QStringList{"IMG_20240502_1", "03144 copy.jpg"};
    QTest::newRow("on one line") << "IMG_0042.JPG" << "IMG_0042.JPG" << QStringList{"IMG_0042.JPG"};
    // At its space the name would need three lines; inside its words it fits two.
    QTest::newRow("whole only inside its words") << "clouds (progressive).jpg" << "clouds (progre"
                                                 << QStringList{"clouds (progre", "ssive).jpg"};
}

void ThumbnailCaptionTest::captionBreaksAtASpaceOrInsideAWord() {
    QFETCH(QString, caption);
    QFETCH(QString, as_wide_as);
    QFETCH(QStringList, lines);
    QCOMPARE(caption_lines(caption, caption_font(), width_of(as_wide_as), kCaptionLines), lines);
}

void ThumbnailCaptionTest::longCaptionKeepsItsEnd_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("as_wide_as");
    QTest::addColumn<QString>("first_line");
    QTest::addColumn<QString>("end");
    QTest::newRow("no space") << "Holiday_photos_from_the_phone_IMG_20240502_103144.jpg" << "IMG_20240502_"
                              << "Holiday_photos" << "103144.jpg";
    QTest::newRow("spaces") << "A day at the lake with the whole family 017.jpg" << "A day at the l"
                            << "A day at the " << " 017.jpg";
}

// The first line as it wraps; the second an ellipsis and the name's end.
void ThumbnailCaptionTest::longCaptionKeepsItsEnd() {
    QFETCH(QString, caption);
    QFETCH(QString, as_wide_as);
    QFETCH(QString, first_line);
    QFETCH(QString, end);
    const int width = width_of(as_wide_as);
    const QStringList lines = caption_lines(caption, caption_font(), width, kCaptionLines);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], first_line);
    QVERIFY2(lines[1].startsWith(kEllipsis) && lines[1].endsWith(end), qPrintable(lines[1]));
    QVERIFY(caption.endsWith(lines[1].mid(1)));
    QVERIFY(width_of(lines[1]) <= width);
}

// Items take their size from one item; the last one's short caption must
// not narrow everyone's to its own width, which with small pictures is
// narrower than the grid.
void ThumbnailCaptionTest::everyItemHasTheGridsWidth() {
    CaptionWindow window(0, {"IMG_20240502_103144.jpg", "a.jpg"});
    QCOMPARE(window.caption(0).join(QString()), QStringLiteral("IMG_20240502_103144.jpg"));
}

void ThumbnailCaptionTest::itemWithTheFocusShowsItsWholeCaption() {
    const std::string long_name =
        "A day at the lake with the whole family, from the morning swim to the evening barbecue 017.jpg";
    std::vector<std::string> names = phone_names(40);
    names.insert(names.begin(), long_name);
    CaptionWindow window(kStartSizePosition, names);
    TListView& view = window.view();
    QVERIFY(window.activate());
    window.field().setFocus();
    // Current and not selected, as the first item is after a folder is listed.
    view.selectionModel()->setCurrentIndex(window.index(0), QItemSelectionModel::NoUpdate);
    QCOMPARE(window.caption(0).size(), kCaptionLines);

    view.setFocus();
    const QStringList lines = window.caption(0);
    QVERIFY2(lines.size() > kCaptionLines + 1, qPrintable(lines.join(u'|')));
    QCOMPARE(lines.join(QString()), QString::fromStdString(long_name));

    // The caption's last lines lie over the picture of the item below, on
    // the list's background.
    const QRect below = window.top_of_picture_below(0, 6);
    const int all_dark = below.width() * below.height();
    TRY_VERIFY(dark_pixels(window.on_screen(), below) < all_dark / 2);

    // On the selection's colour once the item is selected.
    const QImage unselected = window.on_screen().copy(below);
    view.selectionModel()->select(window.index(0), QItemSelectionModel::Select);
    TRY_VERIFY(window.on_screen().copy(below) != unselected);
    view.selectionModel()->clearSelection();
    TRY_COMPARE(window.on_screen().copy(below), unselected);

    // Gone again with the focus, and when another item becomes current.
    window.field().setFocus();
    TRY_COMPARE(dark_pixels(window.on_screen(), below), all_dark);
    view.setFocus();
    TRY_VERIFY(dark_pixels(window.on_screen(), below) < all_dark / 2);
    view.selectionModel()->setCurrentIndex(window.index(1), QItemSelectionModel::NoUpdate);
    TRY_COMPARE(dark_pixels(window.on_screen(), below), all_dark);
}

QTEST_MAIN(ThumbnailCaptionTest)
#include "thumbnail_caption_test.moc"
