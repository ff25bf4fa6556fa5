// What a screen reader hears after each command: the window runs Вставить, Редактировать,
// Удалить, Поиск and Открыть with their buttons clicked by the mouse, and Ctrl+Delete in the
// grid, through the X server (XTest), while command_events.py records the events the grid
// sends over the desktop's accessibility bus and checks them against the record now current
// (see there). Run under a window manager and a D-Bus session with the accessibility bus.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <functional>

#include "command_test.h"
#include "fake_input.h"
#include "ui/data_source.h"

namespace testing_support {
namespace {

class CommandsAccessibleTest : public CommandTest {
protected:
    // Sends `line` to the reader and returns its answer, letting the window answer the bus
    // meanwhile.
    QByteArray ask(QProcess& reader, const QByteArray& line) {
        reader.write(line + '\n');
        for (int waited = 0; !reader.canReadLine() && waited < 20'000; waited += 10) {
            if (reader.state() == QProcess::NotRunning)
                break;
            QTest::qWait(10);
        }
        return reader.readLine().trimmed();
    }

    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }

    // A cell of `row` on screen, in the grid's Name column.
    QPoint cellOnScreen(int row) const {
        TDBGrid& grid = *form->DBGrid1;
        const QRect cell = grid.visualRect(grid.model()->index(row, 1));
        return grid.viewport()->mapToGlobal(cell.center());
    }

    FakeInput input;
};

TEST_F(CommandsAccessibleTest, AScreenReaderHearsTheRecordEachCommandLeavesCurrent) {
    ASSERT_TRUE(input.ok());
    open(numberedRows(10, 7, "N", "P"));
    writeTableFile("other.xml", {{1, "Other A", "1"}, {2, "Other B", "2"}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_TRUE(QTest::qWaitFor([this] { return framedByWindowManager(*form); }, 10000));
    form->Button1->setFocus();
    table::TClientDataSet& table = form->ClientDataSet1;
    auto select = [&](int row) { return [&table, row] { table.MoveTo(row); }; };
    auto clickOn = [this](TButton* button) {
        return [this, button] { input.click(centreOf(button)); };
    };
    const struct Step {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> act;
        const char* announce;  // "selection": the current record; "names": its new values
        bool dialog = false;   // the step opens a dialog
    } steps[] = {
        {"edit that keeps the row", select(9), clickOn(form->Button4), "names"},
        {"insert", [] {}, clickOn(form->Button3), "selection"},
        {"edit that moves the record", [] {}, clickOn(form->Button4), "selection"},
        {"delete in the middle", select(4), clickOn(form->Button5), "selection"},
        {"delete the last record", [&] { table.MoveTo(table.viewRowCount() - 1); },
         clickOn(form->Button5), "selection"},
        {"delete the first record", select(0), clickOn(form->Button5), "selection"},
        {"search", select(0), clickOn(form->Button6), "selection"},
        {"open", [this] { choose(path(QStringLiteral("other.xml"))); }, clickOn(form->Button2),
         "selection", true},
        {"Ctrl+Delete in the grid",
         [this] {
             input.click(cellOnScreen(0));
             pressOk();
         },
         [this] { input.key(FakeInput::Delete, true); }, "selection", true},
    };

    QProcess reader;
    reader.setReadChannel(QProcess::StandardOutput);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(COMMAND_EVENTS_SCRIPT), {form->windowTitle()});
    ASSERT_TRUE(reader.waitForStarted());
    for (int waited = 0; !reader.canReadLine() && waited < 30'000; waited += 10)
        QTest::qWait(10);
    ASSERT_EQ(reader.readLine().trimmed(), "ready");

    const QAbstractItemModel& model = *form->DBGrid1->model();
    for (const Step& step : steps) {
        step.arrange();
        QTest::qWait(400);
        QStringList before;
        const int current = form->DBGrid1->DataSource()->currentRow();
        for (int column = 0; column < model.columnCount(); ++column)
            before << model.index(current, column).data().toString();
        ASSERT_EQ(ask(reader, "start"), "started") << step.what;
        step.act();
        QTest::qWait(800);

        const int row = form->DBGrid1->DataSource()->currentRow();
        QJsonArray cells, changed;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString text = model.index(row, column).data().toString();
            cells.append(text);
            if (text != before.value(column))
                changed.append(text);
        }
        const QJsonObject expected{
            {"row", row},
            {"cells", cells},
            {"changed", changed},
            {"focus_in_grid", QApplication::focusWidget() == form->DBGrid1},
            {"announce", QString::fromLatin1(step.announce)},
            {"dialog", step.dialog},
        };
        const QByteArray answer =
            ask(reader, "check " + QJsonDocument(expected).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(answer.startsWith("result ")) << step.what << ": " << answer.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(answer.mid(7)).object();
        const QJsonArray problems = result.value("problems").toArray();
        EXPECT_TRUE(problems.isEmpty())
            << step.what << ": "
            << QJsonDocument(problems).toJson(QJsonDocument::Compact).toStdString() << "\nevents: "
            << QJsonDocument(result.value("events").toArray())
                   .toJson(QJsonDocument::Compact)
                   .toStdString();
    }
    reader.write("quit\n");
    EXPECT_TRUE(reader.waitForFinished(10'000));
}

}  // namespace
}  // namespace testing_support
