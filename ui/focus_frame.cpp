#include "focus_frame.h"

#include <QEvent>
#include <QPainter>

FocusFrame::FocusFrame(QWidget* watched, int width)
    : QWidget(watched), watched_(watched), width_(width) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    watched->installEventFilter(this);
}

bool FocusFrame::eventFilter(QObject* object, QEvent* event) {
    if (object == watched_) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
                follow();
                break;
            case QEvent::LayoutRequest:
                // A scroll area raises its scroll bars as it lays them out, which it is about
                // to do: the band goes back on top once it has.
                if (isVisible())
                    QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(object, event);
}

void FocusFrame::follow() {
    if (!watched_->hasFocus()) {
        hide();
        return;
    }
    setGeometry(watched_->rect());
    // Only the band is the widget's: the cells under the rest scroll and paint as before.
    const QRect outer = rect();
    setMask(QRegion(outer) - outer.adjusted(width_, width_, -width_, -width_));
    show();
    raise();
}

void FocusFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), watched_->palette().color(QPalette::Active, QPalette::Highlight));
}
