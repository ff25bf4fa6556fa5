// DataSource1, the grid's model of the contact table: what it shows, what a view of it sees
// through each change of the table, and Qt's own consistency checks while records change.

#include <QAbstractItemModelTester>
#include <QLoggingCategory>

#include "window_fixture.h"

namespace testing_support {
namespace {

using DataSourceTest = WindowTest;

// What a view that keeps a copy of each row sees: it reads a row only when a signal says the
// row is new or changed, and moves and drops its copies as the signals say.
class RowCopies {
public:
    explicit RowCopies(QAbstractItemModel* model) : model_(model) {
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { readAll(); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 rows_.insert(rows_.begin() + row, read(row));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                         });
        QObject::connect(
            model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                std::vector<std::string> moved(rows_.begin() + first, rows_.begin() + last + 1);
                rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                const int at = before > last ? before - (last - first + 1) : before;
                rows_.insert(rows_.begin() + at, moved.begin(), moved.end());
            });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row)
                                 rows_[static_cast<std::size_t>(row)] = read(row);
                         });
        readAll();
    }

    const std::vector<std::string>& rows() const { return rows_; }

private:
    std::string read(int row) const {
        return (model_->index(row, 0).data().toString() + " " +
                model_->index(row, 1).data().toString())
            .toStdString();
    }
    void readAll() {
        rows_.clear();
        for (int row = 0; row < model_->rowCount(); ++row)
            rows_.push_back(read(row));
    }

    QAbstractItemModel* model_;
    std::vector<std::string> rows_;
};

// The view row of the table whose `field` shows `text`, -1 for none.
int rowOf(table::TClientDataSet& table, int field, const QString& text) {
    for (int row = 0; row < table.viewRowCount(); ++row) {
        if (QString::fromStdString(table.viewValue(row, field).toString()) == text)
            return row;
    }
    return -1;
}

// The table's rows as "ID Name", as the grid should show them.
std::vector<std::string> tableRows(table::TClientDataSet& table) {
    std::vector<std::string> rows;
    for (int row = 0; row < table.viewRowCount(); ++row)
        rows.push_back(table.viewValue(row, 0).toString() + " " +
                       table.viewValue(row, 1).toString());
    return rows;
}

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
    // Bob was given first but stands in row 1, and his phone must have come along with his name.
    EXPECT_EQ(model.index(1, 2).data().toString(), "222");
    EXPECT_EQ(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // Qt's views open no editor on a cell that lacks this flag.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // A closed table has no fields either, so the columns go along with the rows.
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

// Each change is signalled where it happens: a view that copies rows as the signals say shows
// the table, a persistent index stays on its record wherever the record moves and is dropped
// with it, and a selection stays on the record selected.
TEST_F(DataSourceTest,
       ViewsRowCopiesPersistentIndexesAndSelectionsFollowTheRecordsThroughEachChange) {
    table::TClientDataSet& table = form->ClientDataSet1;
    TDataSource* model = form->DataSource1;
    open({{1, "Ann", "1"}, {2, "Bob", "2"}, {3, "Cid", "3"}, {4, "Eve", "4"}});
    RowCopies copies(model);
    QItemSelectionModel selection(model);
    selection.select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"move", [&] { table.MoveTo(2); }},
        {"insert before the current record", [&] { table.Insert(); }},
        {"set a value", [&] { table.Fields[1].SetValue("Abe"); }},
        {"post to an earlier place", [&] { table.Post(); }},
        {"edit to a later place",
         [&] {
             table.Edit();
             table.Fields[1].SetValue("Dan");
             table.Post();
         }},
        {"edit in place",
         [&] {
             table.Edit();
             table.Fields[2].SetValue("5");
             table.Post();
         }},
        {"delete a middle record",
         [&] {
             table.MoveTo(1);
             table.Delete();
         }},
        {"delete the last",
         [&] {
             table.MoveTo(table.RecordCount() - 1);
             table.Delete();
         }},
        {"delete the first",
         [&] {
             table.MoveTo(0);
             table.Delete();
         }},
        {"insert and cancel",
         [&] {
             table.Insert();
             table.Cancel();
         }},
    };
    for (const auto& step : steps) {
        std::vector<std::pair<QPersistentModelIndex, QString>> kept;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex id = model->index(row, 0);
            if (!id.data().toString().isEmpty())  // a record being inserted has no ID yet
                kept.emplace_back(id, id.data().toString());
        }
        step.change();
        EXPECT_EQ(copies.rows(), tableRows(table)) << step.what;
        for (const auto& [index, id] : kept) {
            EXPECT_EQ(index.isValid(), rowOf(table, 0, id) >= 0)
                << step.what << ": ID " << id.toStdString();
            if (index.isValid()) {
                EXPECT_EQ(index.data().toString(), id) << step.what;
            }
        }
        EXPECT_EQ(selection.selectedRows(),
                  QModelIndexList{model->index(rowOf(table, 1, "Cid"), 0)})
            << step.what;
    }
    table.Close();
    EXPECT_TRUE(copies.rows().empty());
    table.Open();
    EXPECT_EQ(copies.rows(), tableRows(table));
}

TEST_F(DataSourceTest, PassesQtsModelTesterWhileRecordsChange) {
    // Static because Qt takes the handler as a plain function pointer, which a lambda with
    // captures cannot become. It outlives the test body, hence the clearing.
    static QStringList failures;
    failures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            // Only the model tester's messages are kept; others are dropped while this handler is
            // installed.
            if (QByteArray(context.category) == "qt.modeltest")
                failures << message;
        });
    // Warning mode sends the tester's findings through the message log, where the handler collects
    // them. It is created after the handler and before the table opens, so its first checks and
    // the opening are covered too.
    QAbstractItemModelTester tester(form->DataSource1,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    table::TClientDataSet& table = form->ClientDataSet1;
    open(numberedRows(20));
    // Sets the name, which orders the table, and the phone, which the search below looks in.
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
    // The phone was set in small letters, so this key in capitals finds it only through the
    // case-blind option.
    table.Locate("Phone", "TEST2", table::loCaseInsensitive);
    table.Delete();
    // A pending record is given up in two ways, first by Cancel and then by Delete.
    table.Insert();
    table.Cancel();
    table.Insert();
    table.Delete();  // cancels the pending record
    // A cancelled edit changes values and puts them back, without adding or removing a row.
    table.Edit();
    table.Fields[2].SetValue("x");
    table.Cancel();
    // The last row is the edge case for a deletion: no row after it shifts up.
    table.MoveTo(table.RecordCount() - 1);
    table.Delete();
    table.Close();
    table.Open();

    // The handler belongs to the whole process, so the previous one is put back before the result
    // is checked.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

}  // namespace
}  // namespace testing_support
