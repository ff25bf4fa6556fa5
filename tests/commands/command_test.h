#pragma once
// The whole program as a user meets it: the real window (created as the program creates
// it), clicked through its buttons, its real file dialogs answered by typing a name and
// pressing the dialog's own button, every box it shows read and answered, on real table
// files in the test's temporary folder. Each test starts with that folder as the current
// directory; the fixture puts the previous one back afterwards, whatever the dialogs did.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "file/packet_file.h"
#include "scoped_environment.h"
#include "window_fixture.h"

namespace testing_support {

// What the modal windows of one action showed, in order: kFileDialog for a file dialog,
// "error: <text>" for the error box, "message: <text>" for the message window.
using Shown = std::vector<std::string>;
inline const std::string kFileDialog = "file dialog";

class CommandTest : public WindowTest {
protected:
    // Clicks `button` as the user does; returns what the modal windows it opened showed.
    Shown click(TButton* button) {
        const std::size_t before = modal.seen().size();
        QTest::mouseClick(button, Qt::LeftButton);
        Shown shown;
        for (std::size_t i = before; i < modal.seen().size(); ++i)
            shown.push_back(describe(modal.seen()[i]));
        return shown;
    }

    // The next file dialog gets `name` typed into its name field and its Open or Save
    // button pressed.
    void choose(const QString& name) {
        modal.then([name](QWidget* window) {
            auto* edit = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!edit || !buttons) {
                window->close();
                return;
            }
            edit->setText(name);
            QPushButton* accept = buttons->button(QDialogButtonBox::Open);
            if (!accept)
                accept = buttons->button(QDialogButtonBox::Save);
            QTest::mouseClick(accept, Qt::LeftButton);
        });
    }
    // The next file dialog is left with its Cancel button.
    void cancelDialog() {
        modal.then([](QWidget* window) {
            auto* buttons = window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!buttons) {
                window->close();
                return;
            }
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
    }
    // The next box is closed with OK.
    void pressOk() { modal.press(QMessageBox::Ok); }

    // What to do with a box that follows the file dialog.
    enum class Then { nothing, pressOk };
    // Opens `name` through the Open button; returns what the click showed.
    Shown openFile(const QString& name, Then then = Then::nothing) {
        return clickChoosing(form->Button2, name, then);
    }
    // Saves to `name` through the Save button; returns what the click showed.
    Shown saveFile(const QString& name, Then then = Then::nothing) {
        return clickChoosing(form->Button1, name, then);
    }

    // `name` inside the test's folder.
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Writes a table file of `rows` at `name` in the test's folder, creating its folder.
    void writeTableFile(const QString& name, const std::vector<ContactRow>& rows) const {
        const QString file = path(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        table::writePacketFile(QFile::encodeName(file).toStdString(), contactPacket(rows).ref());
    }

    // Writes `bytes` to `name` in the test's folder.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile out(path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(out.write(bytes), bytes.size()) << name.toStdString();
    }

    // Every entry of the test's folder, hidden ones included, sorted.
    QStringList folderEntries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The rows the grid shows, top to bottom as it scrolls through them, each as "ID|Name|Phone".
    std::vector<std::string> shownRows() const {
        const QAbstractItemModel& model = *form->DBGrid1->DataSource();
        std::vector<std::string> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells << model.index(row, column).data().toString();
            rows.push_back(cells.join('|').toStdString());
        }
        return rows;
    }

    // The whole content of `file`, or "(none)" when there is no such file.
    static QByteArray contentOf(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(none)");
    }

    // The rows the table file at `file` holds, in its order, each as "ID|Name|Phone".
    static std::vector<std::string> fileRows(const QString& file) {
        std::vector<std::string> rows;
        const std::optional<table::DataPacket> packet =
            table::readPacketFile(QFile::encodeName(file).toStdString());
        if (!packet)
            return rows;
        packet->order.forEach([&](table::Slot slot) {
            std::string row;
            for (std::size_t field = 0; field < packet->fields.size(); ++field)
                row += (field ? "|" : "") + packet->rows.get(slot, field).toString();
            rows.push_back(row);
        });
        return rows;
    }

    // The grid row the user sees selected (-1 for none). The selection must be exactly the
    // table's current record and lie in view; a failed expectation names `after`.
    int selectedRow(const std::string& after) const {
        const TDBGrid& grid = *form->DBGrid1;
        std::vector<int> rows;
        for (const QModelIndex& index : grid.selectionModel()->selectedRows())
            rows.push_back(index.row());
        const int current = form->ClientDataSet1.RecNo();
        EXPECT_EQ(rows, current < 0 ? std::vector<int>{} : std::vector<int>{current}) << after;
        if (current >= 0) {
            const QRect cell = grid.visualRect(grid.model()->index(current, 1));
            EXPECT_TRUE(grid.viewport()->rect().contains(cell)) << after << ": out of view";
        }
        return rows.size() == 1 ? rows[0] : -1;
    }

    // Clicks grid row `row`, as the user selects a record.
    void selectRow(int row) {
        TDBGrid& grid = *form->DBGrid1;
        grid.scrollTo(grid.model()->index(row, 1));
        const QRect cell = grid.visualRect(grid.model()->index(row, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }

    const std::vector<ContactRow> threeRows{
        {1, "Ann", "111"}, {2, "Bob", "222"}, {3, "Cid", "333"}};
    // Tables without an LCID take the desktop's collation: English here, on any machine.
    test_support::ScopedEnvironment desktop =
        test_support::ScopedEnvironment::collationLocale("en_US.UTF-8");

private:
    Shown clickChoosing(TButton* button, const QString& name, Then then) {
        choose(name);
        if (then == Then::pressOk)
            pressOk();
        return click(button);
    }

    static std::string describe(const SeenModal& seen) {
        if (seen.className != QLatin1String("QMessageBox"))
            return seen.className == QLatin1String("QFileDialog") ? kFileDialog
                                                                  : seen.className.toStdString();
        EXPECT_EQ(seen.title, Application->Title()) << seen.text.toStdString();
        EXPECT_EQ(seen.buttons, QMessageBox::Ok) << seen.text.toStdString();
        const char* kind = seen.icon == QMessageBox::Critical ? "error: "
                           : seen.icon == QMessageBox::NoIcon ? "message: "
                                                              : "other box: ";
        return kind + seen.text.toStdString();
    }
};

}  // namespace testing_support
