/*
 * Turns requests for keys, pointer moves and buttons into XTest events on an X connection of its
 * own, held from construction to destruction. A key goes from the enum to a keysym and then to the
 * server's keycode, and a click is built from a move, a press and a release. Callers check ok()
 * first, since the sending methods use the connection as it is.
 */
#include "fake_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

KeySym symbolOf(FakeInput::Key key) {
    switch (key) {
        case FakeInput::Up:
            return XK_Up;
        case FakeInput::Down:
            return XK_Down;
        case FakeInput::PageUp:
            return XK_Prior;
        case FakeInput::PageDown:
            return XK_Next;
        case FakeInput::Home:
            return XK_Home;
        case FakeInput::End:
            return XK_End;
        case FakeInput::Delete:
            return XK_Delete;
        case FakeInput::Tab:
            return XK_Tab;
    }
    return NoSymbol;
}

}  // namespace

FakeInput::FakeInput() : display_(XOpenDisplay(nullptr)) {}

FakeInput::~FakeInput() {
    if (display_)
        XCloseDisplay(display_);
}

void FakeInput::key(Key key, bool control) {
    const KeyCode code = XKeysymToKeycode(display_, symbolOf(key));
    const KeyCode ctrl = XKeysymToKeycode(display_, XK_Control_L);
    // Ctrl must go down before the key and come up after it; left unreleased, it would modify
    // later input too.
    if (control)
        XTestFakeKeyEvent(display_, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(display_, ctrl, False, CurrentTime);
    XSync(display_, False);
}

void FakeInput::moveTo(QPoint global) {
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    XSync(display_, False);
}

void FakeInput::button(unsigned int number, bool press) {
    XTestFakeButtonEvent(display_, number, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void FakeInput::click(QPoint global) {
    moveTo(global);
    button(1, true);
    button(1, false);
}
