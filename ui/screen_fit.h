#pragma once
// Fitting a dialog or message window to the screen it opens on.
//
// The window manager frames a window with a title bar and borders that Qt learns of only
// once the window is shown; until then the frame of the window a dialog opens over stands
// in for it. A fitted window, frame included, is no larger than its screen's available
// area, and as wide as its title needs, where the screen allows, so that the window
// manager does not cut the title short. The title bar's font and buttons are the window
// manager's own and unknown here: the width is a generous estimate from the application's
// font and the title bar's height.

#include <QSize>

class QWidget;

// The client size for `window`, which wants `wanted` and opens on the screen of `over` (its
// own when null): no larger than the screen's available area less the frame, and at least
// as wide as the window's title needs where the screen allows. The frame is `window`'s own
// once framed, before that the frame of `over`'s window or else of the active window.
QSize fittedSizeFor(const QWidget& window, QSize wanted, const QWidget* over);

// Keeps `window`, a top-level window not yet shown, centred on its screen's available area,
// frame included: placed so when it is shown, with the frame of the window it opens over
// (or of the active window) standing in for its own, and placed again once the window
// manager has framed it if its own frame differs.
void centreOnScreenWhenShown(QWidget& window);
