#pragma once
// TForm: a top-level window whose controls sit at fixed pixel positions, without layouts.
//
// Its bounds are the designed outer bounds: the frame's position and size, as far as the
// window manager allows. The client area is the outer size less the frame the window
// manager draws, but never smaller than the extent of the controls, so every control
// shows whole. Resizing the window moves and resizes no control. Where the designed
// position would put the window partly off its screen's available area (a small screen, a
// large scale factor), it is moved just enough to lie inside. Screen readers see the
// window as a frame named with its title.

#include <QRect>
#include <QWidget>
#include <functional>

// `bounds` moved as little as it takes to lie inside `area`; bounds larger than the area
// keep its top or left edge. The size never changes.
QRect keptInside(const QRect& bounds, const QRect& area);

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // Runs once, after the form's stored settings are loaded (see TApplication::CreateForm).
    std::function<void()> OnCreate;

    // Runs OnCreate; an exception it throws goes to the error box.
    void DoCreate();

    // Sets the designed outer bounds: frame position and frame size.
    void SetBounds(int left, int top, int width, int height);

protected:
    bool event(QEvent* event) override;

private:
    // Sizes the client area for the designed outer size and the frame known so far.
    void fitClientArea();
    QSize controlsExtent() const;

    QRect designedBounds_;
    QSize fittedSize_;      // the client size fitClientArea last asked for
    bool fitting_ = false;  // until the real frame is known or someone else sizes the window
};
