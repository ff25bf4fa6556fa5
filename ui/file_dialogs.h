#pragma once
// The save and open dialogs: Qt's own file dialog (not the desktop's, so that it behaves
// the same everywhere and tests can drive it) with every default kept: no filter, no
// default suffix, no title; it starts in the current directory. Any name may be chosen,
// whether the file exists or not, and saving over an existing file asks nothing. A
// confirmed choice makes the chosen file's folder the process's current directory, so
// relative names, such as the autosave file's, resolve beside the last file chosen.

#include <QFileDialog>
#include <QObject>
#include <QRect>
#include <string>

class TFileDialog : public QObject {
    Q_OBJECT
public:
    // Shows the dialog modally; true when the user confirmed a file name.
    bool Execute();
    // The full path of the file last confirmed, in the file system's encoding.
    const std::string& FileName() const { return fileName_; }
    // The screen area the dialog covered, frame included, when it last closed.
    const QRect& LastFrame() const { return lastFrame_; }

protected:
    TFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode);

private:
    QWidget* owner_;
    QFileDialog::AcceptMode mode_;
    std::string fileName_;
    QRect lastFrame_;
};

// Asks for the name of a file to save to.
class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    TSaveDialog(QWidget* parent, const QString& name)
        : TFileDialog(parent, name, QFileDialog::AcceptSave) {}
};

// Asks for the name of a file to open.
class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    TOpenDialog(QWidget* parent, const QString& name)
        : TFileDialog(parent, name, QFileDialog::AcceptOpen) {}
};
