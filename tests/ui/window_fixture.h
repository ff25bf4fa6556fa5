#pragma once
// The real main window, created the way the program creates it, shown on the offscreen
// platform, with its current directory in a fresh temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <ostream>
#include <string>
#include <vector>

#include "contact_packets.h"
#include "modal_answers.h"
#include "ui/Unit1.h"
#include "ui/application.h"

// Readable Qt strings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace testing_support {

// Whether `window` is on the screen with the frame a window manager drew. The frame as the
// native window knows it: QWidget learns of it only at its next move.
inline bool framedByWindowManager(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed() && handle->frameMargins().top() > 0;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previousDirectory = QDir::currentPath();
        QDir::setCurrent(folder.path());
        Application->CreateForm(Form1);
        form = Form1;
        form->show();
        QApplication::processEvents();
    }

    void TearDown() override {
        delete Form1;
        QDir::setCurrent(previousDirectory);
        EXPECT_TRUE(modal.allAnswered()) << "a planned answer found no modal window";
        for (const SeenModal& seen : modal.seen())
            EXPECT_TRUE(seen.planned) << "unexpected modal window: " << seen.text.toStdString();
    }

    // Opens the window's table on `rows`, as a table file would.
    void open(const std::vector<ContactRow>& rows) {
        form->ClientDataSet1.SetData(contactPacket(rows));
        form->ClientDataSet1.Open();
    }

public:
    // Rows named "Name000", "Name001", ... with phones "Phone000", ...; numbers of `digits`
    // digits after the prefixes given.
    static std::vector<ContactRow> numberedRows(int count, int digits = 3,
                                                const std::string& name = "Name",
                                                const std::string& phone = "Phone") {
        std::vector<ContactRow> rows;
        for (int i = 0; i < count; ++i) {
            const std::string number = QString::number(i).rightJustified(digits, '0').toStdString();
            rows.push_back({i + 1, name + number, phone + number});
        }
        return rows;
    }

protected:
    QTemporaryDir folder;
    QString previousDirectory;
    TForm1* form = nullptr;
    ModalAnswers modal;
};

}  // namespace testing_support
