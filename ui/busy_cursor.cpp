#include "busy_cursor.h"

#include <QApplication>
#include <QWidget>

BusyCursor::BusyCursor(QWidget* window) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // repaint() paints now, without running the event loop: no other event is handled
    // before the work starts.
    if (window && window->isVisible())
        window->repaint();
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}
