#include "button.h"

#include "application.h"

TButton::TButton(QWidget* parent, const QString& name) : QPushButton(parent) {
    setObjectName(name);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            runGuarded(OnClick);
    });
}
