#pragma once
// The program's modal boxes, all captioned with the application title: the message window,
// the error box and the OK/Cancel confirmation.

#include <QString>

// Shows `text` in a plain modal message window with OK, centred on the screen.
void ShowMessage(const QString& text);

// Shows `message` in the modal error box: critical icon, OK, text from errorBoxText.
void showErrorBox(const QString& message);

// The error box's text for `message`: a "." is appended when the message's last character
// comes after "." in character-code order, so "...dataset" gains one and "...(Integer)" or
// "...file." do not. An empty message stays empty.
QString errorBoxText(const QString& message);

// Asks `question` with OK and Cancel; true when OK is chosen.
bool askOkCancel(const QString& question);
