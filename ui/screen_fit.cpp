#include "screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// Title bars show the title in a font of their own, often bold and larger than the
// application's; a quarter more than the application's bold font covers the usual ones.
constexpr double kTitleFontAllowance = 1.25;
// The window manager's icon and buttons (iconify, maximise, close) beside the title, and
// the padding round them: each about a title bar's height wide.
constexpr int kTitleBarButtons = 5;

// The frame as the native window knows it: QWidget's own idea of it waits for its next move.
QMargins framedMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The width a client area needs for a title bar `titleBarHeight` high (estimated from the
// font when unknown) to show `title` whole beside the window manager's icon and buttons.
int titleBarWidth(const QString& title, int titleBarHeight) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int height = titleBarHeight > 0 ? titleBarHeight : metrics.height() * 3 / 2;
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(title) * kTitleFontAllowance)) +
           kTitleBarButtons * height;
}

// `wanted` fitted into `area` less `frame`: no larger than that, and at least
// `minimumWidth` wide where the area allows.
QSize fittedClientSize(QSize wanted, int minimumWidth, const QRect& area, const QMargins& frame) {
    const int widest = std::max(1, area.width() - frame.left() - frame.right());
    const int tallest = std::max(1, area.height() - frame.top() - frame.bottom());
    return {std::min(std::max(wanted.width(), minimumWidth), widest),
            std::min(wanted.height(), tallest)};
}

// The frame of the first of `window`'s top-level window, `over`'s and the active window
// that is framed; none when none is.
QMargins frameMarginsOf(const QWidget& window, const QWidget* over) {
    for (const QWidget* framed :
         {window.window(), over ? over->window() : nullptr, QApplication::activeWindow()}) {
        if (framed && !framedMargins(*framed).isNull())
            return framedMargins(*framed);
    }
    return {};
}

// Places its window, frame included, at the centre of its screen's available area when it is
// shown, and again when the window manager's frame turns out to differ from the one assumed.
class ScreenCentring : public QObject {
public:
    explicit ScreenCentring(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::Show) {
            // Before the native window is mapped: a move now is where it first appears.
            assumed_ = frameMarginsOf(window_, nullptr);
            centre(assumed_);
        } else if (event->type() == QEvent::Resize && window_.isVisible()) {
            centre(assumed_);  // a message box fits its size to its text as it is shown
        } else if (event->type() == QEvent::WindowActivate) {
            // Framed by now: the frame is the window's own.
            const QMargins own = framedMargins(window_);
            if (!own.isNull() && own != assumed_) {
                assumed_ = own;
                centre(own);
            }
        }
        return false;
    }

private:
    void centre(const QMargins& frame) {
        const QRect area = window_.screen()->availableGeometry();
        const QSize outer = window_.size().grownBy(frame);
        // The client area's place, not the frame's: before the window manager has framed the
        // window, Qt cannot tell the one from the other.
        window_.setGeometry(
            QRect(QPoint(area.x() + (area.width() - outer.width()) / 2 + frame.left(),
                         area.y() + (area.height() - outer.height()) / 2 + frame.top()),
                  window_.size()));
    }

    QWidget& window_;
    QMargins assumed_;
};

}  // namespace

void centreOnScreenWhenShown(QWidget& window) {
    new ScreenCentring(window);
}

QSize fittedSizeFor(const QWidget& window, QSize wanted, const QWidget* over) {
    const QScreen* screen = (over ? over : &window)->screen();
    const QMargins frame = frameMarginsOf(window, over);
    return fittedClientSize(wanted, titleBarWidth(window.windowTitle(), frame.top()),
                            screen->availableGeometry(), frame);
}
