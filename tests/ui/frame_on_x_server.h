#pragma once
// What the X server and the window manager say of a top-level window, in device pixels: its
// frame, the client's rectangle widened by the frame's _NET_FRAME_EXTENTS, and the root
// window's available area, _NET_WORKAREA. Null rectangles where a property is missing.

#include <QRect>

class QWidget;

namespace testing_support {

struct OnTheServer {
    QRect frame;
    QRect workArea;
};

OnTheServer onTheServer(const QWidget& window);

}  // namespace testing_support
