// What a cell and a column title show on a real X server for values that would fool or
// freeze the grid: a value megabytes long shows its beginning and "…", and controls of
// direction show as their names. Each table is painted beside a reference table whose
// values are literally the texts that must be shown, and the pixels the X server holds for
// the two grids must be equal; the cells' accessible names and texts are checked too.

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "ui/data_source.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

class ShownValuesOnXServerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        QTest::qWait(300);
    }

    TDBGrid& grid() { return *form->DBGrid1; }

    // Opens `fields` on `rows`, gives column `wide` (if any) `width` pixels and scrolls to
    // the right end, and returns the grid's pixels as the X server holds them.
    QImage gridShowing(const table::TFieldDefs& fields,
                       const std::vector<std::vector<table::Variant>>& rows, int wide = -1,
                       int width = 0) {
        form->ClientDataSet1.Close();
        form->ClientDataSet1.SetData(packetOf(fields, rows));
        form->ClientDataSet1.Open();
        if (wide >= 0) {
            grid().setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
            grid().setColumnWidth(wide, width);
        }
        QTest::qWait(100);
        grid().horizontalScrollBar()->setValue(grid().horizontalScrollBar()->maximum());
        QTest::qWait(200);
        const QPoint origin = grid().mapToGlobal(QPoint(0, 0));
        return form->screen()
            ->grabWindow(0, origin.x(), origin.y(), grid().width(), grid().height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QAccessibleInterface* cell(int row, int column) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid());
        return table->tableInterface()->cellAt(row, column);
    }
};

TEST_F(ShownValuesOnXServerTest, ControlsOfDirectionInValuesAndTitlesShowAsTheirNames) {
    table::TFieldDefs fields = contactFields();
    fields.push_back(
        {"\u202E"
         "etoN",
         table::TFieldType::ftString, 20});
    table::TFieldDefs shownFields = contactFields();
    shownFields.push_back({"⟨RLO⟩etoN", table::TFieldType::ftString, 20});
    const QImage shown = gridShowing(
        fields, {{1, "\u202Egnp.exe", "+7\u202E123-45", "\u2067\u05D0\u05D1 12\u2069 \u200F"}});
    EXPECT_EQ(cell(0, 1)->text(QAccessible::Name), "⟨RLO⟩gnp.exe");
    EXPECT_EQ(cell(0, 2)->text(QAccessible::Name), "+7⟨RLO⟩123-45");
    EXPECT_EQ(cell(0, 2)->text(QAccessible::Value), "+7\u202E123-45");
    QAccessibleTextInterface* text = cell(0, 2)->textInterface();
    EXPECT_EQ(text ? text->text(0, 100) : QString(), "+7\u202E123-45");
    const QImage truth = gridShowing(
        shownFields, {{1, "⟨RLO⟩gnp.exe", "+7⟨RLO⟩123-45", "⟨RLI⟩\u05D0\u05D1 12⟨PDI⟩ ⟨RLM⟩"}});
    ASSERT_EQ(shown.size(), truth.size());
    if (shown != truth) {
        shown.save(QDir::temp().filePath("shown-values-controls-shown.png"));
        truth.save(QDir::temp().filePath("shown-values-controls-truth.png"));
    }
    EXPECT_TRUE(shown == truth) << "the grid does not show the controls' names";
}

TEST_F(ShownValuesOnXServerTest, AValueMegabytesLongShowsItsBeginningAndAnEllipsis) {
    QString pattern;
    for (int i = 0; i < 100'000; ++i)
        pattern += QStringLiteral("Контакт %1; ").arg(i);
    const QString cut = pattern.left(256) + QStringLiteral("\u2026");
    // Room for the cut text and some more, which a longer text would fill.
    const int width = grid().fontMetrics().horizontalAdvance(cut) + 120;
    const QImage shown = gridShowing(contactFields(), {{1, pattern.toStdString(), "1"}}, 1, width);
    EXPECT_EQ(cell(0, 1)->text(QAccessible::Name), cut);
    QAccessibleTextInterface* text = cell(0, 1)->textInterface();
    EXPECT_EQ(text ? text->characterCount() : 0, pattern.size());
    EXPECT_EQ(form->ClientDataSet1.viewValue(0, 1).toString(), pattern.toStdString());
    const QImage truth = gridShowing(contactFields(), {{1, cut.toStdString(), "1"}}, 1, width);
    ASSERT_EQ(shown.size(), truth.size());
    if (shown != truth) {
        shown.save(QDir::temp().filePath("shown-values-long-shown.png"));
        truth.save(QDir::temp().filePath("shown-values-long-truth.png"));
    }
    EXPECT_TRUE(shown == truth) << "the grid does not show the value's beginning and \"…\"";
}

}  // namespace
}  // namespace testing_support
