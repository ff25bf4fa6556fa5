/*
 * Takes the rectangle from the root window in one request over a connection opened and closed
 * within the call, then flattens it row by row, so the pixel at (column, row) lands at row * width
 * + column.
 */
#include "screen_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<unsigned long> screenPixels(int x, int y, int width, int height) {
    std::vector<unsigned long> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column)
                pixels.push_back(XGetPixel(image, column, row));
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}
