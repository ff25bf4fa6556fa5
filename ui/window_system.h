#pragma once
// What the window system the program runs on does for it, where the window layer must
// know.

// Whether the window system tells a window that a part of it which another window covered
// shows again, and leaves that part as it was on the screen until the window draws it: X11
// without a compositing manager. Compositors (X11 with one, Wayland) keep a copy of every
// window and show it at once, and the offscreen platform shows nothing.
bool uncoveredAreasAreReported();
