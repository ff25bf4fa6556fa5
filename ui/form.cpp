#include "form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QScreen>
#include <algorithm>

#include "error_handler.h"

namespace {

// Qt presents a plain QWidget to screen readers as a "client" area (AT-SPI's "filler"); a
// form is a top-level window, a "frame".
QAccessibleInterface* formAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

int keptInside(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

QRect keptInside(const QRect& bounds, const QRect& area) {
    return QRect(keptInside(bounds.left(), bounds.width(), area.left(), area.width()),
                 keptInside(bounds.top(), bounds.height(), area.top(), area.height()),
                 bounds.width(), bounds.height());
}

TForm::TForm(QWidget* parent) : QWidget(parent) {
    static const bool accessibleAsFrame = (QAccessible::installFactory(formAccessible), true);
    (void)accessibleAsFrame;
}

void TForm::DoCreate() {
    if (OnCreate)
        runGuarded(OnCreate);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    designedBounds_ = QRect(left, top, width, height);
    fitting_ = true;
    const QRect area = screen() ? screen()->availableGeometry() : designedBounds_;
    move(keptInside(designedBounds_, area).topLeft());  // a window's position is its frame's
    fitClientArea();
}

QSize TForm::controlsExtent() const {
    QRect extent;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            extent |= child->geometry();
    }
    return QSize(extent.right() + 1, extent.bottom() + 1);
}

void TForm::fitClientArea() {
    if (designedBounds_.isNull())
        return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QSize frameExtra(frame.width() - client.width(), frame.height() - client.height());
    fittedSize_ = (designedBounds_.size() - frameExtra).expandedTo(controlsExtent());
    resize(fittedSize_);
    if (!frameExtra.isNull())
        fitting_ = false;
}

bool TForm::event(QEvent* event) {
    // The window manager reports its frame only after the window is mapped; until then
    // the client area is sized as if there were none. A size that someone else chose
    // (the user, a tiling window manager) is left alone.
    const bool result = QWidget::event(event);
    if (fitting_) {
        if (event->type() == QEvent::Resize && size() != fittedSize_) {
            fitting_ = false;
        } else if (event->type() == QEvent::Show || event->type() == QEvent::Move) {
            fitClientArea();
        }
    }
    return result;
}
