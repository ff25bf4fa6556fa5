#pragma once
// object:selection-changed for an accessible object, which Qt's AT-SPI bridge (Qt 6.4)
// never sends: a screen reader listens for it to learn that a table's selection changed.
// Sent on the bridge's own connection to the accessibility bus, from the object's path
// there, as the bridge sends its events; nothing when no bridge is connected.

class QAccessibleInterface;

void announceSelectionChanged(QAccessibleInterface* object);
