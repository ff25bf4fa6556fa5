#pragma once
// BusyCursor: while one lives, the program shows the busy cursor over all its windows.
// Constructing one also repaints the window at once, so that what a closed dialog covered
// is drawn again before the work starts. The work itself stays on the calling thread.

class QWidget;

class BusyCursor {
public:
    // Shows the busy cursor and repaints `window` (when not null).
    explicit BusyCursor(QWidget* window);
    // Puts the previous cursor back.
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
