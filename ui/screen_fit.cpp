#include "screen_fit.h"

#include <QApplication>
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

}  // namespace

QSize fittedSizeFor(const QWidget& window, QSize wanted, const QWidget* over) {
    const QScreen* screen = (over ? over : &window)->screen();
    const QMargins frame = frameMarginsOf(window, over);
    return fittedClientSize(wanted, titleBarWidth(window.windowTitle(), frame.top()),
                            screen->availableGeometry(), frame);
}
