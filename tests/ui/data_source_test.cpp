// DataSource1, the grid's model of the contact table: what it shows, which signals each
// change of the table becomes, and Qt's own consistency checks while records change.

#include <QAbstractItemModelTester>
#include <QLoggingCategory>

#include "window_fixture.h"

namespace testing_support {
namespace {

using DataSourceTest = WindowTest;

// The model's change signals, one line each, as the view receives them.
class SignalLog {
public:
    explicit SignalLog(TDataSource* model) {
        auto add = [this](QString line) { lines_.push_back(line.toStdString()); };
        QObject::connect(model, &QAbstractItemModel::modelReset, [add] { add("reset"); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [add](const QModelIndex&, int first, int last) {
                             add(QString("insert %1-%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [add](const QModelIndex&, int first, int last) {
                             add(QString("remove %1-%2").arg(first).arg(last));
                         });
        QObject::connect(
            model, &QAbstractItemModel::rowsMoved,
            [add](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                add(QString("move %1-%2 before %3").arg(first).arg(last).arg(before));
            });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [add](const QModelIndex& from, const QModelIndex& to) {
                             add(QString("data %1,%2-%3,%4")
                                     .arg(from.row())
                                     .arg(from.column())
                                     .arg(to.row())
                                     .arg(to.column()));
                         });
        QObject::connect(model, &QAbstractItemModel::headerDataChanged,
                         [add](Qt::Orientation orientation, int first, int last) {
                             add(QString("%1 header %2-%3")
                                     .arg(orientation == Qt::Vertical ? "row" : "column")
                                     .arg(first)
                                     .arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [add] { add("layout"); });
        QObject::connect(model, &TDataSource::indicatorChanged,
                         [add](int row) { add(QString("indicator %1").arg(row)); });
    }

    // The lines logged since the last call.
    std::vector<std::string> take() { return std::exchange(lines_, {}); }

private:
    std::vector<std::string> lines_;
};

TEST_F(DataSourceTest, ShowsTheFieldsInOrderTitledWithTheirNames) {
    TDataSource& model = *form->DataSource1;
    open({{2, "Bob", "222"}, {1, "Ann", "111"}});
    ASSERT_EQ(model.columnCount(), 3);
    ASSERT_EQ(model.rowCount(), 2);
    QStringList titles;
    for (int column = 0; column < 3; ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"ID", "Name", "Phone"}));
    EXPECT_EQ(model.index(0, 1).data().toString(), "Ann");  // in Name order
    EXPECT_EQ(model.index(1, 2).data().toString(), "222");
    EXPECT_EQ(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    form->ClientDataSet1.Close();
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

// A cell shows the beginning of a long value, cut at whole characters, and a note its first
// line as before; every control of direction in a cell or a title shows as its name. The
// accessible text and the table keep the whole value.
TEST_F(DataSourceTest, CellsAndTitlesShowLongValuesCutAndControlsOfDirectionByName) {
    TDataSource& model = *form->DataSource1;
    const std::size_t limit = 256;
    const QString longName = QStringLiteral("Я").repeated(300'000);
    const QString cutName = QStringLiteral("Я").repeated(limit) + QStringLiteral("\u2026");
    const std::string longLine(2'000'000, 'n');
    const std::u16string wideNote = std::u16string(5'000, u'ш') + u"\r\nsecond line";
    table::TFieldDefs fields = contactFields();
    fields.push_back({"Note", table::TFieldType::ftMemo});
    fields.push_back({"Wide", table::TFieldType::ftWideMemo});
    fields.push_back(
        {"\u202E"
         "etoN",
         table::TFieldType::ftMemo});
    const auto bytes = [](std::string data) {
        return table::Variant(table::Bytes{std::move(data)});
    };
    form->ClientDataSet1.SetData(packetOf(
        fields,
        {{1, longName.toStdString(),
          "+7\u202E"
          "123-45",
          bytes(longLine + "\nsecond line"),
          bytes(std::string(reinterpret_cast<const char*>(wideNote.data()), wideNote.size() * 2)),
          bytes("short\nnote")},
         {2, "\u202Egnp.exe", "\u2067\u05D0\u2069\u200F", bytes(std::string(300, '\xE9')),
          table::Variant(), table::Variant()}}));
    form->ClientDataSet1.Open();
    ASSERT_EQ(model.rowCount(), 2);
    const auto shown = [&](int row, int column) {
        return model.index(row, column).data().toString();
    };
    EXPECT_EQ(shown(0, 1), "⟨RLO⟩gnp.exe");
    EXPECT_EQ(shown(0, 2), "⟨RLI⟩\u05D0⟨PDI⟩⟨RLM⟩");
    EXPECT_EQ(shown(0, 3), QStringLiteral("й").repeated(limit) + "\u2026");  // windows-1251
    EXPECT_EQ(shown(1, 1), cutName);
    EXPECT_EQ(shown(1, 2), "+7⟨RLO⟩123-45");
    EXPECT_EQ(shown(1, 3), QString(limit, 'n') + "\u2026");
    EXPECT_EQ(shown(1, 4), QStringLiteral("ш").repeated(limit) + "\u2026");
    EXPECT_EQ(shown(1, 5), "short");
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), "⟨RLO⟩etoN");

    EXPECT_EQ(model.index(1, 1).data(Qt::AccessibleTextRole).toString(), longName);
    EXPECT_EQ(model.index(1, 3).data(Qt::AccessibleTextRole).toString(),
              QString::fromStdString(longLine));
    EXPECT_EQ(model.index(1, 2).data(Qt::AccessibleTextRole).toString(),
              "+7\u202E"
              "123-45");
    EXPECT_EQ(form->ClientDataSet1.viewValue(1, 1).toString(), longName.toStdString());

    // A record being edited shows its pending values the same way.
    form->ClientDataSet1.MoveTo(0);
    form->ClientDataSet1.Edit();
    form->ClientDataSet1.Fields[3].SetValue("\u202D" + std::string(1000, '7'));
    EXPECT_EQ(shown(0, 3), "⟨LRO⟩" + QString(limit - 1, '7') + "\u2026");
    form->ClientDataSet1.Cancel();
}

// A record inserted, removed or moved is the rows it shifts changed, and a row added or
// removed at the end, where Qt's views pay the least for it.
TEST_F(DataSourceTest, EachChangeSignalsOnlyTheRowsItTouchesAndAddsOrRemovesRowsAtTheEnd) {
    table::TClientDataSet& table = form->ClientDataSet1;
    open({{1, "Ann", "1"}, {2, "Bob", "2"}, {3, "Cid", "3"}});
    SignalLog log(form->DataSource1);
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        std::function<void()> change;
        Lines expected;
    } steps[] = {
        {"move", [&] { table.MoveTo(2); }, {"indicator 0", "indicator 2"}},
        {"insert", [&] { table.Insert(); }, {"data 2,0-2,2", "insert 3-3", "indicator 2"}},
        {"set a value", [&] { table.Fields[1].SetValue("Abe"); }, {"data 2,0-2,2"}},
        {"post to an earlier place",
         [&] { table.Post(); },
         {"data 0,0-2,2", "data 0,0-0,2", "indicator 2", "indicator 0", "indicator 0"}},
        {"edit", [&] { table.Edit(); }, {"indicator 0"}},
        {"set the key", [&] { table.Fields[1].SetValue("Dan"); }, {"data 0,0-0,2"}},
        {"post to a later place",
         [&] { table.Post(); },
         {"data 0,0-3,2", "data 3,0-3,2", "indicator 0", "indicator 3", "indicator 3"}},
        {"delete the last row", [&] { table.Delete(); }, {"remove 3-3", "indicator 2"}},
        {"delete the first row",
         [&] {
             table.MoveTo(0);
             table.Delete();
         },
         {"indicator 2", "indicator 0", "data 0,0-1,2", "remove 2-2"}},
        {"close", [&] { table.Close(); }, {"reset"}},
        {"open again", [&] { table.Open(); }, {"reset", "indicator 0"}},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(log.take(), step.expected) << step.what;
    }
}

TEST_F(DataSourceTest, PassesQtsModelTesterWhileRecordsChange) {
    static QStringList failures;
    failures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArray(context.category) == "qt.modeltest")
                failures << message;
        });
    QAbstractItemModelTester tester(form->DataSource1,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    table::TClientDataSet& table = form->ClientDataSet1;
    open(numberedRows(20));
    auto setValues = [&](const char* name) {
        table.Fields[1].SetValue(name);
        table.Fields[2].SetValue(name);
    };
    table.MoveTo(10);
    table.Insert();
    setValues("best");
    table.Post();
    table.MoveTo(0);
    table.Edit();
    setValues("test2");
    table.Post();
    table.Locate("Phone", "TEST2", table::loCaseInsensitive);
    table.Delete();
    table.Insert();
    table.Cancel();
    table.Insert();
    table.Delete();  // cancels the pending record
    table.Edit();
    table.Fields[2].SetValue("x");
    table.Cancel();
    table.MoveTo(table.RecordCount() - 1);
    table.Delete();
    table.Close();
    table.Open();

    qInstallMessageHandler(previous);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

}  // namespace
}  // namespace testing_support
