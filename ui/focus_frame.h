#pragma once
// FocusFrame: the band in the palette's Highlight colour that runs round a widget while it
// has the keyboard focus. A sibling of the widget lying over its edge (its children's, such
// as scroll bars, included), so that the widget's own frame and layout stay as they are;
// without the focus it is hidden and the widget looks as it always did.

#include <QWidget>

class FocusFrame : public QWidget {
public:
    // A band `width` pixels wide just inside the edge of `watched`, a child widget.
    FocusFrame(QWidget* watched, int width);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget* watched_;
    int width_;
};
