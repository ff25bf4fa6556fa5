#include "selection_signal.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// The bridge's connection to the accessibility bus, which Qt names so, and its object paths.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

}  // namespace

void announceSelectionChanged(QAccessibleInterface* object) {
    const QDBusConnection bus(kBridgeConnection);
    if (!object || !bus.isConnected())
        return;
    const QString path = kPathPrefix + QString::number(QAccessible::uniqueId(object));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("SelectionChanged"));
    // An AT-SPI event's arguments: kind, two numbers, a value and the application's root.
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(kPathPrefix + QStringLiteral("root"));
    root.endStructure();
    signal << QString() << 0 << 0 << QVariant::fromValue(QDBusVariant(0))
           << QVariant::fromValue(root);
    bus.send(signal);
}
