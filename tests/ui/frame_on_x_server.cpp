/*
 * Asks the X server directly for a window's place and size, and reads the properties the window
 * manager sets on the window and on the root. It uses Qt's own X connection, so Qt must be running
 * on its X11 platform.
 */
#include "frame_on_x_server.h"

#include <QGuiApplication>
#include <QWidget>
#include <vector>

// After Qt's headers: Xlib's macros (Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testing_support {
namespace {

// Reads at most four values. Xlib hands back format 32 data as an array of long, even where long
// has 64 bits, hence the cast.
std::vector<long> cardinals(Display* display, Window window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

}  // namespace

OnTheServer onTheServer(const QWidget& window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11->display();
    const Window client = static_cast<Window>(window.winId());
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, client, &attributes);
    int x = 0, y = 0;
    Window child = None;
    // The client may sit inside a frame window, so its origin is translated to root coordinates.
    XTranslateCoordinates(display, client, attributes.root, 0, 0, &x, &y, &child);
    OnTheServer seen;
    const std::vector<long> extents = cardinals(display, client, "_NET_FRAME_EXTENTS");
    // A 300x200 client at (100, 120) with extents 1, 1, 20, 4 gives a 302x224 frame at (99, 100).
    if (extents.size() == 4) {  // left, right, top, bottom
        seen.frame = QRect(x - int(extents[0]), y - int(extents[2]),
                           attributes.width + int(extents[0] + extents[1]),
                           attributes.height + int(extents[2] + extents[3]));
    }
    const std::vector<long> area = cardinals(display, attributes.root, "_NET_WORKAREA");
    if (area.size() == 4)
        seen.workArea = QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    return seen;
}

}  // namespace testing_support
