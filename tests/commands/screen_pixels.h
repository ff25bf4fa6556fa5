#pragma once
// The screen as the X server shows it, read over a connection of its own (so any thread
// may call it), apart from Qt's; in a file of its own, as Xlib's macros clash with Qt's
// names.

#include <vector>

// The pixels of the screen's rectangle at `x`, `y` of `width` by `height`, row by row; empty
// when the X server named by DISPLAY cannot be reached.
std::vector<unsigned long> screenPixels(int x, int y, int width, int height);
