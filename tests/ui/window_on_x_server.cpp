// Starts the real program on the X server named by DISPLAY (a virtual one, under xvfb-run),
// waits for its window to be mapped with the expected caption, checks that it is a normal
// top-level window where the window manager-free server put it, inside the screen, closes
// it the way a window manager's close button does, and checks that the program ends
// cleanly.
//
// Usage: window_on_x_server PROGRAM CAPTION X Y WIDTH HEIGHT [ARGUMENT...]: the window's
// expected geometry in the screen's pixels; the arguments are given to the program, which
// must ignore them. Exit status 0 when every check passes.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(20);

int fail(const char* what, pid_t program) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    if (program > 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    return 1;
}

std::optional<std::string> windowName(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::string name(reinterpret_cast<char*>(data), count);
    XFree(data);
    return name;
}

// A mapped top-level window called `caption`, or None.
Window findWindow(Display* display, const std::string& caption) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && windowName(display, children[i]) == caption) {
            found = children[i];
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The first atom of `window`'s `property`, None when it has none.
Atom atomProperty(Display* display, Window window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom result = None;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && count > 0) {
        result = *reinterpret_cast<Atom*>(data);
    }
    if (data)
        XFree(data);
    return result;
}

void sendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s PROGRAM CAPTION X Y WIDTH HEIGHT [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::string caption = argv[2];
    const int expected[4] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                             std::atoi(argv[6])};
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail("cannot open the X display named by DISPLAY", 0);

    pid_t program = 0;
    std::vector<char*> programArgv = {argv[1]};
    programArgv.insert(programArgv.end(), argv + 7, argv + argc);
    programArgv.push_back(nullptr);
    if (posix_spawn(&program, argv[1], nullptr, nullptr, programArgv.data(), environ) != 0)
        return fail("cannot start the program", 0);

    const auto deadline = Clock::now() + kTimeout;
    Window window = None;
    while (window == None && Clock::now() < deadline) {
        if (waitpid(program, nullptr, WNOHANG) == program)
            return fail("the program ended before its window appeared", 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = findWindow(display, caption);
    }
    if (window == None)
        return fail("no window with the caption appeared", program);

    // Without a window manager there is no frame: the window stands where it was placed.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    std::printf("window at %d,%d, %dx%d\n", attributes.x, attributes.y, attributes.width,
                attributes.height);
    if (attributes.x != expected[0] || attributes.y != expected[1] ||
        attributes.width != expected[2] || attributes.height != expected[3]) {
        return fail("the window is not where it belongs", program);
    }
    XWindowAttributes screen;
    XGetWindowAttributes(display, DefaultRootWindow(display), &screen);
    if (attributes.x < 0 || attributes.y < 0 || attributes.x + attributes.width > screen.width ||
        attributes.y + attributes.height > screen.height) {
        return fail("the window is not inside the screen", program);
    }
    // A normal application window, which desktops and screen readers present as a frame.
    if (atomProperty(display, window, "_NET_WM_WINDOW_TYPE") !=
        XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False)) {
        return fail("the window is not a normal top-level window", program);
    }

    sendDeleteWindow(display, window);
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(program, &status, WNOHANG) == program) {
            XCloseDisplay(display);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return fail("the program did not exit cleanly after its window was closed", 0);
            std::printf("closed; the program exited with status 0\n");
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fail("the program kept running after its window was closed", program);
}
