#include "file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "screen_fit.h"

TFileDialog::TFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode)
    : QObject(parent), owner_(parent), mode_(mode) {
    setObjectName(name);
}

bool TFileDialog::Execute() {
    // Qt would start in the folder its last dialog showed, anywhere; the program's dialogs
    // start in the current directory, where the last confirmed choice left it.
    QFileDialog dialog(owner_, QString(), QDir::currentPath());
    dialog.setObjectName(objectName());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Its own size would reach past a small or scaled screen, hiding the buttons.
    dialog.resize(fittedSizeFor(dialog, dialog.sizeHint(), owner_));
    const int result = dialog.exec();
    lastFrame_ = dialog.frameGeometry();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    fileName_ = QFile::encodeName(chosen.absoluteFilePath()).toStdString();
    QDir::setCurrent(chosen.absolutePath());
    return true;
}
