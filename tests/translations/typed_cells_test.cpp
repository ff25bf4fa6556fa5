// On a Russian desktop the grid shows the typed values of a table as the desktop writes them:
// dates, times, decimals and money in its forms, booleans as Да and Нет, notes as their first
// line and other bytes as their size.

#include <stdlib.h>

#include "file_test_support.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

// The desktop's language, set before the application object is created.
[[maybe_unused]] const bool russianDesktop = [] {
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    return true;
}();

using TypedCellsTest = WindowTest;

TEST_F(TypedCellsTest, TheGridShowsEachTypedValueAsARussianDesktopWritesIt) {
    form->ClientDataSet1.LoadFromFile(file_testing::dataFile("good/typed-contacts.xml"));
    const QAbstractItemModel& model = *form->DBGrid1->model();
    auto column = [&](const QString& title) {
        for (int c = 0; c < model.columnCount(); ++c) {
            if (model.headerData(c, Qt::Horizontal).toString() == title)
                return c;
        }
        ADD_FAILURE() << "no column " << title.toStdString();
        return 0;
    };
    // The rows by their Name; a Russian desktop puts Иван Петров before the Latin names.
    const char* const names[] = {"Anna Petrova", "Boris", "Иван Петров"};
    auto rowOf = [&](int person) {
        for (int r = 0; r < model.rowCount(); ++r) {
            if (model.data(model.index(r, column("Name"))).toString() ==
                QString::fromUtf8(names[person]))
                return r;
        }
        ADD_FAILURE() << "no record of " << names[person];
        return 0;
    };
    auto cell = [&](int person, const char* title) {
        return model.data(model.index(rowOf(person), column(QString::fromUtf8(title)))).toString();
    };
    struct Case {
        int row;  // of names
        const char* column;
        QString text;
    } cases[] = {
        {0, "Birthday", "15.03.1990"},
        {0, "Active", "Да"},
        {1, "Active", "Нет"},
        {0, "Balance", "1234,50"},
        {1, "Balance", "0,00"},
        {2, "Balance", "-1234,10"},
        {0, "Rate", "-0,0125"},
        {0, "Met", "14:30:05"},
        {0, "LastSeen", "15.03.1990 14:30:05"},
        {0, "Stamp", "29.02.2024 23:59:59"},
        {0, "Note", "Позвонить в пятницу"},
        {1, "Note", "first line"},
        {0, "WideNote", "Заметка"},
        {0, "Markup", "{\\rtf1 bold}"},
        {0, "Data", "(данные, 52 байта)"},
        {0, "Photo", "(изображение, 48 байт)"},
        {0, "Key", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {0, "Code", "AB12"},
        {0, "Home phone", "+7 495 000"},
        {1, "Birthday", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.row, c.column), c.text) << names[c.row] << " " << c.column;
    // Money has two decimals and the locale's currency sign.
    EXPECT_EQ(cell(0, "Salary"), QLocale::system().toCurrencyString(1500.75, QString(), 2));
    EXPECT_TRUE(cell(0, "Salary").contains(QString::fromUtf8("500,75")));
    EXPECT_TRUE(cell(0, "Salary").contains(QString::fromUtf8("₽")));
    EXPECT_EQ(model.data(model.index(rowOf(0), column("Balance")), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
}

}  // namespace
}  // namespace testing_support
