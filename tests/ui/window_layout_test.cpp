// The window as it loads: its settings, its controls and what it starts with.

#include <QFontInfo>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "window_fixture.h"

namespace testing_support {
namespace {

// One row of the expected layout: the object name looked up, the class name reported by the
// meta-object, the button text, and the geometry in the form's own coordinates.
struct ControlCase {
    const char* name;
    const char* className;
    QString caption;
    QRect bounds;
};

// In tab order.
const ControlCase kControls[] = {
    {"Button1", "TButton", "Сохранить", {8, 160, 75, 25}},
    {"DBGrid1", "TDBGrid", "", {0, 0, 617, 153}},
    {"Button2", "TButton", "Открыть", {88, 160, 75, 25}},
    {"Button3", "TButton", "Вставить", {168, 160, 75, 25}},
    {"Button4", "TButton", "Редактировать", {248, 160, 89, 25}},
    {"Button5", "TButton", "Удалить", {344, 160, 75, 25}},
    {"Button6", "TButton", "Поиск", {424, 160, 75, 25}},
    {"Button7", "TButton", "Сумма", {512, 160, 75, 25}},
};

using WindowLayoutTest = WindowTest;

// Row i of kControls, members[i] and controls[i] must describe the same control, so a control
// added to the window has to go into both arrays at the same position.
TEST_F(WindowLayoutTest, ControlsHaveTheirNamesClassesCaptionsBoundsAndTabOrder) {
    const QWidget* members[] = {form->Button1, form->DBGrid1, form->Button2, form->Button3,
                                form->Button4, form->Button5, form->Button6, form->Button7};
    std::vector<QWidget*> controls;
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlCase& c = kControls[i];
        // Searching direct children only proves that the form itself is the parent, which is what
        // makes the bounds form coordinates.
        auto* control = form->findChild<QWidget*>(c.name, Qt::FindDirectChildrenOnly);
        // The control is dereferenced below, so a missing one has to end the test here.
        ASSERT_NE(control, nullptr) << c.name;
        controls.push_back(control);
        EXPECT_EQ(control, members[i]) << c.name;
        EXPECT_STREQ(control->metaObject()->className(), c.className) << c.name;
        auto* button = qobject_cast<QPushButton*>(control);
        EXPECT_EQ(button ? button->text() : QString(), c.caption) << c.name;
        EXPECT_TRUE(control->isEnabled()) << c.name;
    }
    EXPECT_EQ(form->layout(), nullptr);
    // Resizing, smaller or larger, moves and resizes nothing.
    for (QSize size : {form->size(), QSize(300, 100), QSize(1000, 700)}) {
        // The first size is the current one and gives a baseline. At 300x100 the buttons at y =
        // 160 lie wholly outside the window and must still keep their geometry.
        form->resize(size);
        QApplication::processEvents();
        for (std::size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(controls[i]->geometry(), kControls[i].bounds)
                << kControls[i].name << " at " << size.width() << "x" << size.height();
    }
    // The focus chain visits the controls in tab order, and comes back round.
    std::vector<QWidget*> chain;
    QWidget* widget = controls.front();
    // The chain is circular and also runs through the form itself and inner widgets of the
    // controls, so only widgets found in the list are recorded. Testing the condition last lets
    // the starting control be recorded before the walk can stop at it.
    do {
        if (std::find(controls.begin(), controls.end(), widget) != controls.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != controls.front());
    EXPECT_EQ(chain, controls);
}

TEST_F(WindowLayoutTest, WindowHasItsCaptionBoundsColourAndFont) {
    EXPECT_EQ(form->windowTitle(), "Работа с файловыми базами данных");
    // The offscreen platform draws no frame, so the outer bounds are the designed ones.
    EXPECT_EQ(form->frameGeometry(), QRect(210, 131, 626, 230));
    for (const ControlCase& c : kControls)
        EXPECT_TRUE(form->rect().contains(c.bounds)) << c.name << " is cut off";
    EXPECT_EQ(form->backgroundRole(), QPalette::Button);
    EXPECT_TRUE(form->autoFillBackground());
    // QFont::family() returns the requested family even when another font is substituted, so this
    // holds on a machine without that font.
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().pointSize(), 8);
    // Qt can give header views a font of their own by class, so the header is checked separately.
    EXPECT_EQ(form->DBGrid1->horizontalHeader()->font(), form->font());
}

// TApplication hands Qt an argument count of one, so Qt parses none of the options and arguments()
// holds just the program's name.
TEST_F(WindowLayoutTest, QtsOwnCommandLineOptionsChangeNothing) {
    // The test's application was given -qwindowtitle, -geometry, -style and -reverse.
    EXPECT_EQ(QCoreApplication::arguments().size(), 1);
    EXPECT_EQ(form->windowTitle(), "Работа с файловыми базами данных");
    EXPECT_EQ(form->frameGeometry(), QRect(210, 131, 626, 230));
    EXPECT_NE(QApplication::style()->name(), "windows");
    // Had -reverse reached Qt, this would be Qt::RightToLeft.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

// Needs no window, as keptInside works on plain rectangles. In the first case 210 + 626 = 836
// passes the right edge at 640, so x becomes 640 - 626 = 14, while y stays because 131 + 230 = 361
// is within 400.
TEST(KeptInside, MovesBoundsJustEnoughToLieInsideTheArea) {
    const QRect area(0, 0, 640, 400);  // 1280x800 at scale 2
    const struct {
        QRect bounds;
        QPoint placed;
    } cases[] = {
        {{210, 131, 626, 230}, {14, 131}},   // past the right edge
        {{10, 20, 300, 200}, {10, 20}},      // inside: stays
        {{500, 300, 300, 200}, {340, 200}},  // past right and bottom
        {{-50, -10, 100, 100}, {0, 0}},      // before left and top
        {{100, 50, 800, 500}, {0, 0}},       // larger than the area: its top-left
    };
    for (const auto& c : cases) {
        const QRect placed = keptInside(c.bounds, area);
        EXPECT_EQ(placed.topLeft(), c.placed) << c.bounds.x() << "," << c.bounds.y();
        // Only the position may change, even for bounds larger than the area.
        EXPECT_EQ(placed.size(), c.bounds.size());
    }
    // An area need not start at the origin: this one spans x from 100 to 1124, so bounds at 210
    // stay, while bounds at 0,0 move to its corner at 100,50.
    EXPECT_EQ(keptInside({210, 131, 626, 230}, {100, 50, 1024, 768}).topLeft(), QPoint(210, 131));
    EXPECT_EQ(keptInside({0, 0, 626, 230}, {100, 50, 1024, 768}).topLeft(), QPoint(100, 50));
}

TEST_F(WindowLayoutTest, EveryCaptionFitsItsButtonInTheFontActuallyUsed) {
    for (auto* button : form->findChildren<TButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics(button->font());
        // The text is centred in the contents, so one that is too wide sticks out on both sides
        // and fails the containment check. TextShowMnemonic measures an ampersand as a shortcut
        // mark, not as a character.
        const QRect text =
            metrics.boundingRect(contents, Qt::AlignCenter | Qt::TextShowMnemonic, button->text());
        EXPECT_TRUE(contents.contains(text))
            << button->text().toStdString() << " needs " << text.width() << "x" << text.height()
            << " in " << QFontInfo(button->font()).family().toStdString() << ", has "
            << contents.width() << "x" << contents.height();
    }
}

TEST_F(WindowLayoutTest, StartsWithAClosedTableAnEmptyGridAndBothSums) {
    table::TClientDataSet& table = form->ClientDataSet1;
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(form->DBGrid1->DataSource(), form->DataSource1);
    EXPECT_EQ(form->DataSource1->DataSet(), &table);
    EXPECT_EQ(form->DataSource1->rowCount(), 0);
    EXPECT_EQ(form->DataSource1->columnCount(), 0);
    // Both entries are indexed below, so a wrong count must stop the test. The sum is last because
    // FormCreate adds it after the constructor has applied the stored settings.
    ASSERT_EQ(table.Aggregates.Count(), 2);
    EXPECT_EQ(table.Aggregates[0].AggregateName(), "Всего");
    const table::TAggregate& sum = table.Aggregates[1];
    EXPECT_EQ(sum.AggregateName(), "Сумма");
    EXPECT_EQ(sum.Expression(), "SUM(ID)");
    EXPECT_TRUE(sum.Active());
    EXPECT_FALSE(sum.Visible());
    // Active is the aggregate's own setting; InUse is expected to be false despite it while the
    // table is closed.
    EXPECT_FALSE(sum.InUse());
}

}  // namespace
}  // namespace testing_support
