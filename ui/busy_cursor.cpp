#include "busy_cursor.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "window_system.h"

namespace {

// Ends `loop` when the window it watches is told that part of it is on the screen again.
class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

void awaitUncovered(QWidget& window, const QRect& uncovered) {
    QWindow* handle = window.windowHandle();
    if (!handle || !uncovered.intersects(window.frameGeometry()) || !uncoveredAreasAreReported())
        return;
    QEventLoop loop;
    ExposeWatch watch(loop);
    handle->installEventFilter(&watch);
    QTimer::singleShot(BusyCursor::kUncoverWait, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The expose may come in parts; take the ones already there.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

BusyCursor::BusyCursor(QWidget* window, const QRect& uncovered) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!window || !window->isVisible())
        return;
    awaitUncovered(*window, uncovered);
    // repaint() paints now, without running the event loop: no other event is handled
    // before the work starts.
    window->repaint();
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}
