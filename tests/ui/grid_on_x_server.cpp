// What the grid paints on a real X server, driven by real input: keys, the wheel, the scroll
// bar and the buttons reach the window through the X server (XTest), as a user's would, and
// the window's pixels are read back from the server. After every step the picture must equal
// the one a forced full repaint of the same state gives, the row painted as selected must be
// the table's current record, whole in view, and a click on a painted row must make that
// very record current. Qt's offscreen platform repaints whole widgets and would hide a stale
// paint, so these run under xvfb-run with a window manager (with_window_manager.sh).

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fake_input.h"
#include "ui/data_source.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

// Lets the window handle what the X server delivered and paint it.
void settle(int milliseconds = 120) {
    QTest::qWait(milliseconds);
}

// Pixels of `a` and `b` that differ visibly. A scroll blits what was painted and blends the
// focus frame's anti-aliased corners anew, which can leave a channel one step off; a stale
// row differs by whole glyphs.
int differentPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int channel =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
            count += channel > 8;
        }
    }
    return count;
}

class GridOnXServerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(input.ok()) << "no X server";
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        settle(300);
    }

    TDBGrid& grid() { return *form->DBGrid1; }
    table::TClientDataSet& table() { return form->ClientDataSet1; }

    // The window's pixels as the X server holds them.
    QImage screenshot() {
        QScreen* screen = form->screen();
        const QRect frame = form->geometry();
        return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QImage afterFullRepaint() {
        for (QWidget* widget : form->findChildren<QWidget*>())
            widget->update();
        form->update();
        settle();
        return screenshot();
    }

    // The grid rows whose cells are painted in the selection colour, top to bottom.
    std::vector<int> paintedSelectedRows(const QImage& shot) {
        const QPalette palette = grid().palette();
        const QRgb colours[] = {palette.color(QPalette::Active, QPalette::Highlight).rgb(),
                                palette.color(QPalette::Inactive, QPalette::Highlight).rgb()};
        QWidget* viewport = grid().viewport();
        const QPoint origin = viewport->mapTo(form, QPoint(0, 0));
        const int x = origin.x() + grid().columnViewportPosition(0) + 2;
        std::vector<int> rows;
        for (int y = 1; y < viewport->height() - 1; ++y) {
            const QRgb pixel = shot.pixel(x, origin.y() + y) | 0xff000000u;
            if (pixel != (colours[0] | 0xff000000u) && pixel != (colours[1] | 0xff000000u))
                continue;
            const int row = grid().rowAt(y);
            if (row >= 0 && (rows.empty() || rows.back() != row))
                rows.push_back(row);
        }
        return rows;
    }

    // Every check a step must pass; `step` names it in a failure.
    void expectTruthAfter(const std::string& step) {
        settle();
        const QImage shown = screenshot();
        const QImage truth = afterFullRepaint();
        ASSERT_EQ(shown.size(), truth.size()) << step;
        const int differing = differentPixels(shown, truth);
        if (differing) {
            const QString base = QDir::temp().filePath(
                QString::fromStdString("grid-on-x-server-" + std::to_string(table().RecordCount()) +
                                       "-" + std::to_string(steps)));
            shown.save(base + "-shown.png");
            truth.save(base + "-truth.png");
        }
        EXPECT_EQ(differing, 0) << step << ": pixels that differ from a full repaint";
        const int current = table().RecNo();
        EXPECT_EQ(paintedSelectedRows(truth), std::vector<int>{current})
            << step << ": the row painted as current";
        const QRect cell = grid().visualRect(grid().model()->index(current, 1));
        EXPECT_TRUE(grid().viewport()->rect().contains(cell))
            << step << ": the current record " << current << " is out of view";
        ++steps;
    }

    QPoint globalOf(QWidget* widget, QPoint local) { return widget->mapToGlobal(local); }
    QPoint centreOf(QWidget* widget) { return globalOf(widget, widget->rect().center()); }

    // Clicks the painted row at viewport height `y` and checks that its record became
    // current: the one the row showed.
    void clickPaintedRow(int y, const std::string& step) {
        const int row = grid().rowAt(y);
        ASSERT_GE(row, 0) << step;
        const std::string name = grid().model()->index(row, 1).data().toString().toStdString();
        input.click(globalOf(grid().viewport(), QPoint(grid().columnViewportPosition(1) + 5, y)));
        settle();
        EXPECT_EQ(table().Fields[1].AsString(), name) << step << ": the record clicked";
        expectTruthAfter(step);
    }

    void runEveryStep(int records);
    // "N0000000", "N0000001", ...: names that sort as they are numbered, up to ten million.
    static std::vector<ContactRow> rowsNamed(int count) { return numberedRows(count, 7, "N", "P"); }

    FakeInput input;
    int steps = 0;
};

void GridOnXServerTest::runEveryStep(int records) {
    open(rowsNamed(records));
    settle();
    expectTruthAfter("open");
    QWidget* viewport = grid().viewport();
    clickPaintedRow(grid().rowHeight(0) / 2, "click the first row");

    const int page = viewport->height() / grid().rowHeight(0);
    for (int i = 0; i < page + 3; ++i) {
        input.key(FakeInput::Down);
        expectTruthAfter("Down " + std::to_string(i + 1));
    }
    for (int i = 0; i < page + 3; ++i) {
        input.key(FakeInput::Up);
        expectTruthAfter("Up " + std::to_string(i + 1));
    }
    const int last = records - 1;
    const struct {
        FakeInput::Key key;
        bool control;
        const char* name;
        int record;  // the record that must be current after it, -1 for any
    } keys[] = {{FakeInput::PageDown, false, "Page Down", -1},
                {FakeInput::PageDown, false, "Page Down again", -1},
                {FakeInput::PageUp, false, "Page Up", -1},
                {FakeInput::End, false, "End", last},
                {FakeInput::Home, false, "Home", 0},
                {FakeInput::End, true, "Ctrl+End", last},
                {FakeInput::Up, false, "Up from the last", last - 1},
                {FakeInput::Home, true, "Ctrl+Home", 0}};
    for (const auto& key : keys) {
        input.key(key.key, key.control);
        expectTruthAfter(key.name);
        if (key.record >= 0) {
            EXPECT_EQ(table().RecNo(), key.record) << key.name;
        }
    }

    input.moveTo(centreOf(viewport));
    for (const auto& [button, name] :
         {std::pair{5u, "wheel down"}, std::pair{5u, "wheel down"}, std::pair{4u, "wheel up"}}) {
        input.button(button, true);
        input.button(button, false);
        expectTruthAfter(name);
    }

    QScrollBar* bar = grid().verticalScrollBar();
    const QPoint handle = globalOf(bar, QPoint(bar->width() / 2, bar->width() + 3));
    input.moveTo(handle);
    input.button(1, true);
    input.moveTo(handle + QPoint(0, bar->height() / 2));
    settle();
    input.button(1, false);
    expectTruthAfter("drag the scroll bar");
    input.click(globalOf(bar, QPoint(bar->width() / 2, bar->height() - bar->width() - 2)));
    expectTruthAfter("click the scroll bar's trough below the handle");
    input.click(globalOf(bar, QPoint(bar->width() / 2, bar->width() + 1)));
    expectTruthAfter("click the scroll bar's trough above the handle");
    clickPaintedRow(viewport->height() - grid().rowHeight(0) - 2, "click the last whole row");

    form->resize(form->width() + 40, form->height() + 40);
    expectTruthAfter("the window made larger");
    form->resize(form->width() - 40, form->height() - 40);
    expectTruthAfter("the window made smaller again");

    // Commands whose record lands far from the rows in sight, or at the viewport's edge.
    table().MoveTo(records / 2);
    expectTruthAfter("the table moves to its middle record");
    input.click(centreOf(form->Button3));
    expectTruthAfter("Insert: the new record lands far away");
    input.click(centreOf(form->Button4));
    expectTruthAfter("Edit: the record moves far away");
    input.click(centreOf(form->Button6));
    expectTruthAfter("Search: the edited record is found");
    clickPaintedRow(viewport->height() - grid().rowHeight(0) - 2, "click the bottom row");
    const std::string doomed = table().Fields[1].AsString();
    const int before = table().RecordCount();
    input.click(centreOf(form->Button5));
    expectTruthAfter("Delete the record at the bottom edge");
    EXPECT_EQ(table().RecordCount(), before - 1);
    EXPECT_FALSE(table().Locate("Name", table::Variant(doomed), 0)) << "Delete missed it";
    table().MoveTo(table().RecordCount() - 1);
    expectTruthAfter("the table moves to its last record");

    // Open of another table while scrolled.
    table().Close();
    open(rowsNamed(records / 2 + 7));
    expectTruthAfter("open another table while scrolled");
}

// While the grid has the keyboard focus, a frame of the palette's Highlight colour two pixels
// wide runs round it, on all four sides, and the current cell is outlined as wide in the
// highlighted text's colour; once Ctrl+Tab has taken the focus to the next button, neither
// is painted.
TEST_F(GridOnXServerTest, TheKeyboardFocusInTheGridIsSeen) {
    open(rowsNamed(40));
    settle();
    const QPalette palette = grid().palette();
    const QRgb highlight = palette.color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb highlightedText = palette.color(QPalette::Active, QPalette::HighlightedText).rgb();
    // The two outermost pixels of the grid at the middle of each side, and the two topmost of
    // the current cell at its middle, in the window's pixels.
    auto framePixels = [&](const QImage& shot) {
        const QRect g(grid().mapTo(form, QPoint(0, 0)), grid().size());
        const QPoint c = g.center();
        std::vector<QRgb> pixels;
        for (int i : {0, 1}) {
            for (QPoint p : {QPoint(c.x(), g.top() + i), QPoint(c.x(), g.bottom() - i),
                             QPoint(g.left() + i, c.y()), QPoint(g.right() - i, c.y())})
                pixels.push_back(shot.pixel(p) | 0xff000000u);
        }
        return pixels;
    };
    auto markPixels = [&](const QImage& shot) {
        const QRect cell = grid().visualRect(grid().currentIndex());
        const QPoint top = grid().viewport()->mapTo(form, QPoint(cell.center().x(), cell.top()));
        return std::vector<QRgb>{shot.pixel(top) | 0xff000000u,
                                 shot.pixel(top + QPoint(0, 1)) | 0xff000000u};
    };
    auto count = [](const std::vector<QRgb>& pixels, QRgb colour) {
        return std::count(pixels.begin(), pixels.end(), colour | 0xff000000u);
    };

    input.click(
        globalOf(grid().viewport(), grid().visualRect(grid().model()->index(3, 1)).center()));
    settle();
    ASSERT_TRUE(grid().hasFocus());
    QImage shot = screenshot();
    EXPECT_EQ(count(framePixels(shot), highlight), 8) << "the focus frame, focused";
    EXPECT_EQ(count(markPixels(shot), highlightedText), 2) << "the current cell's outline";

    input.key(FakeInput::Tab, true);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), form->Button2) << "Ctrl+Tab left the grid";
    shot = screenshot();
    EXPECT_EQ(count(framePixels(shot), highlight), 0) << "the focus frame, not focused";
    EXPECT_EQ(count(markPixels(shot), highlightedText), 0) << "the outline, not focused";
}

TEST_F(GridOnXServerTest, FortyRecordsPaintTheTruthAtEveryStep) {
    runEveryStep(40);
}

TEST_F(GridOnXServerTest, AMillionRecordsPaintTheTruthAtEveryStep) {
    runEveryStep(1'000'000);
}

}  // namespace
}  // namespace testing_support
