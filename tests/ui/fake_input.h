#pragma once
// Input sent to the X server named by DISPLAY as a keyboard and a mouse would send it
// (XTest): it reaches a window through the server, its window manager and Qt's event path.
// Each call returns once the server has taken the event. Kept apart from Qt's headers,
// whose names Xlib's macros would clash with.

#include <QPoint>

struct _XDisplay;

class FakeInput {
public:
    enum Key { Up, Down, PageUp, PageDown, Home, End, Delete, Tab };

    FakeInput();
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // False when no X server could be reached.
    bool ok() const { return display_ != nullptr; }

    // Presses and releases `key`, with Ctrl held when `control`.
    void key(Key key, bool control = false);
    // Moves the pointer to screen position `global`.
    void moveTo(QPoint global);
    // Presses or releases mouse button `number` (1 left, 4 wheel up, 5 wheel down).
    void button(unsigned int number, bool press);
    // Moves to `global` and clicks the left button there.
    void click(QPoint global);

private:
    _XDisplay* display_;
};
