#pragma once
// The program's modal boxes: the message window, the error box and the OK/Cancel
// confirmation. Each is captioned with the title its caller passes, the application title
// (TApplication::Title); this unit knows nothing else of the program.

#include <QString>

// Shows `text` in a plain modal message window with OK, centred on the screen.
void showMessageWindow(const QString& title, const QString& text);

// Shows `message` in the modal error box: critical icon, OK, text from errorBoxText.
void showErrorBox(const QString& title, const QString& message);

// The error box's text for `message`: its bidirectional controls, which come only from the
// values and names it quotes, shown as withVisibleControls shows them; then a "." appended
// when its last character comes after "." in character-code order, so "...dataset" gains
// one and "...(Integer)" or "...file." do not. An empty message stays empty.
QString errorBoxText(const QString& message);

// Asks `question` with OK and Cancel; true when OK is chosen.
bool askOkCancel(const QString& title, const QString& question);
