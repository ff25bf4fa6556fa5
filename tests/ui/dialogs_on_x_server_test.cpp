// Every dialog and message window the program opens, on a real X server under a window
// manager (openbox, see openbox-rc.xml), at the scale factor the environment sets
// (QT_SCALE_FACTOR): each one, frame included, lies inside the screen's available area,
// and its frame is wide enough for the window manager to show its title whole; the message
// window, which opens over no window, stands centred on the screen.

#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>

#include "frame_on_x_server.h"
#include "ui/message_boxes.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

// What the window manager drew around a modal window, in the screen's device pixels.
struct Seen {
    QRect frame;      // logical
    QRect available;  // the screen's available area, logical
    double scale = 1;
    int titleBar = 0;  // the frame's top, device pixels
    QString title;
    OnTheServer onTheServer;
};

// The width openbox's title bar needs, in device pixels, to show `title` whole: the title
// in the title-bar font openbox-rc.xml sets (12 device pixels, whatever Qt's scale), and,
// for the icon and the three buttons beside it, at most a title bar's height each.
int titleBarNeeds(const Seen& seen) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(12);
    return QFontMetrics(font).horizontalAdvance(seen.title) + 4 * seen.titleBar;
}

class DialogsOnXServerTest : public WindowTest {
protected:
    // The user clicks on a window the window manager has framed.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([this] { return framedByWindowManager(*form); }, 10000));
    }

    // Runs `open`, which opens one modal window, and records the window once the window
    // manager has framed and placed it; then closes it.
    Seen seenWhile(const std::function<void()>& open) {
        Seen seen;
        modal.then([&seen](QWidget* window) {
            const bool isFramed =
                QTest::qWaitFor([window] { return framedByWindowManager(*window); }, 10000);
            QTest::qWait(300);  // a window manager may still move what it just framed
            if (isFramed) {
                seen.onTheServer = onTheServer(*window);
                seen.frame = window->windowHandle()->frameGeometry();
                seen.available = window->screen()->availableGeometry();
                seen.scale = window->devicePixelRatioF();
                seen.titleBar = qRound(window->windowHandle()->frameMargins().top() * seen.scale);
                seen.title = window->windowTitle();
            }
            window->close();
        });
        open();
        return seen;
    }
};

TEST_F(DialogsOnXServerTest, EachDialogFitsTheScreenAndShowsItsTitleWhole) {
    const QString title = Application->Title();
    const QString longPath = QStringLiteral("/home/user/") + QString(20, QLatin1Char('d')) +
                             QStringLiteral("/Контакты отдела продаж за последний год.xml");
    const struct {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"save dialog", [this] { form->SaveDialog1->Execute(); }},
        {"open dialog", [this] { form->OpenDialog1->Execute(); }},
        {"message window", [&] { showMessageWindow(title, QStringLiteral("6")); }},
        {"error box",
         [&] {
             showErrorBox(title, QStringLiteral("ClientDataSet1: Cannot perform this operation "
                                                "on a closed dataset"));
         }},
        {"error box, long",
         [&] {
             showErrorBox(title, QStringLiteral("Cannot open file \"%1\". No such file or "
                                                "directory")
                                     .arg(longPath));
         }},
        {"confirmation", [&] { askOkCancel(title, QStringLiteral("Delete record?")); }},
    };
    for (const auto& c : cases) {
        const Seen seen = seenWhile(c.open);
        ASSERT_TRUE(seen.frame.isValid()) << c.what << ": never framed by the window manager";
        EXPECT_TRUE(seen.available.contains(seen.frame))
            << c.what << ": frame " << seen.frame.x() << "," << seen.frame.y() << " "
            << seen.frame.width() << "x" << seen.frame.height() << " outside the screen's "
            << seen.available.width() << "x" << seen.available.height();
        EXPECT_GE(qRound(seen.frame.width() * seen.scale), titleBarNeeds(seen))
            << c.what << ": too narrow for its title \"" << seen.title.toStdString() << "\"";
    }
}

// The frame's centre, as the X server has it in device pixels, within a pixel of the
// available area's, a pixel as the window's positions are counted: a device pixel at scale
// 1, 1.5 and 2 of them at 1.5 and 2.
TEST_F(DialogsOnXServerTest, TheMessageWindowIsCentredOnTheScreen) {
    const Seen seen =
        seenWhile([] { showMessageWindow(Application->Title(), QStringLiteral("6")); });
    const OnTheServer& server = seen.onTheServer;
    ASSERT_TRUE(server.frame.isValid() && server.workArea.isValid()) << "no frame extents";
    const double tolerance = std::max(1.0, seen.scale);
    const QPointF frameCentre = QRectF(server.frame).center();
    const QPointF areaCentre = QRectF(server.workArea).center();
    EXPECT_LE(std::abs(frameCentre.x() - areaCentre.x()), tolerance)
        << "frame " << server.frame.x() << "," << server.frame.y() << " " << server.frame.width()
        << "x" << server.frame.height();
    EXPECT_LE(std::abs(frameCentre.y() - areaCentre.y()), tolerance)
        << "frame " << server.frame.x() << "," << server.frame.y() << " " << server.frame.width()
        << "x" << server.frame.height();
}

}  // namespace
}  // namespace testing_support
