#pragma once
// BusyCursor: while one lives, the program shows the busy cursor over all its windows.
// Constructing one also repaints the window at once, so that what a closed dialog covered
// is drawn again before the work starts. The work itself stays on the calling thread.
//
// On an X server without a compositing manager, the screen shows the uncovered area again
// only once the window manager has taken down the closed dialog's frame and the X server
// has told the window so; until then a repaint cannot reach that area. So when the area a
// dialog covered is given, the busy cursor first waits there for that word, handling
// nothing but the window system's own events (no input), and at most kUncoverWait
// milliseconds. Elsewhere the uncovered area shows the window at once, and nothing waits.

#include <QRect>

class QWidget;

class BusyCursor {
public:
    // Shows the busy cursor and repaints `window` (when not null). `uncovered` is the screen
    // area, frame included, of a dialog that just closed over the window; none when empty.
    explicit BusyCursor(QWidget* window, const QRect& uncovered = QRect());
    // Puts the previous cursor back.
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // The longest wait for the window system to report an uncovered area.
    static constexpr int kUncoverWait = 250;
};
