// The application title, the error box and the message window, and how an error travels
// from a handler to the error box while the program goes on.

#include <QScreen>
#include <QTest>
#include <functional>

#include "store/errors.h"
#include "ui/message_boxes.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

// A path loses its directory, then everything from the first dot on, and letters after the first
// become lower case: /opt/PROJECT1.EXE gives Project1, and my.tool.bin gives my, not my.tool. The
// first letter keeps its case, as contacts shows, and a name that begins with a dot leaves an
// empty title.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithLaterLettersInLowerCase) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/contacts", "contacts"},      {"/opt/PROJECT1.EXE", "Project1"},
        {"ContactsApp", "Contactsapp"},         {"my.tool.bin", "my"},
        {"/home/u/ПРОГРАММА.exe", "Программа"}, {"/tmp/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title))
            << c.path;
    // Ties this test to a program title of ui_tests; the tests below compare with
    // Application->Title() and do not depend on the name.
    EXPECT_EQ(Application->Title(), "ui_tests");
}

// The last character's code decides: ')' (0x29), quotes, '!', the space and '-' (0x2D) lie below
// '.' (0x2E) and change nothing, while '/' (0x2F), digits and letters lie above it and gain the
// stop. A message already ending in '.' gets no second one, since equal is not after, and an empty
// message stays empty.
TEST(ErrorBoxText, GainsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"ClientDataSet1: Cannot perform this operation on an empty dataset",
         "ClientDataSet1: Cannot perform this operation on an empty dataset."},
        {"Could not convert variant of type (Null) into type (Integer)",
         "Could not convert variant of type (Null) into type (Integer)"},
        {"Field 'Phone' not found.", "Field 'Phone' not found."},
        {"List index out of bounds (2)", "List index out of bounds (2)"},
        {"Cannot open file \"/tmp/x\"", "Cannot open file \"/tmp/x\""},  // '"' < '.'
        {"Nothing to delete!", "Nothing to delete!"},
        {"trailing blank ", "trailing blank "},
        {"a-", "a-"},   // '-' is just below '.'
        {"a/", "a/."},  // '/' is just above it
        {"count 0", "count 0."},
        {"Сумма", "Сумма."},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
    }
}

using ErrorBoxTest = WindowTest;

TEST_F(ErrorBoxTest, AnErrorFromAClickShowsTheErrorBoxAndTheNextClickWorks) {
    form->Button3->OnClick = [] {
        throw table::EDatabaseError("ClientDataSet1",
                                    "Cannot perform this operation on a closed dataset");
    };
    // Arranged before the click, because the box opens and has to be closed while mouseClick is
    // still running.
    modal.press(QMessageBox::Ok);
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    ASSERT_EQ(modal.seen().size(), 1u);
    const SeenModal& box = modal.seen()[0];
    EXPECT_EQ(box.className, "QMessageBox");
    EXPECT_EQ(box.title, Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // The last character of the thrown message is 't', which sorts after '.', so the box adds the
    // full stop.
    EXPECT_EQ(box.text, "ClientDataSet1: Cannot perform this operation on a closed dataset.");

    int clicks = 0;
    form->Button3->OnClick = [&clicks] { ++clicks; };
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The list of seen windows grows over the whole test, so a second error box would make this
    // two.
    EXPECT_EQ(modal.seen().size(), 1u);
    EXPECT_TRUE(form->isVisible());
}

// A message quoting a value or a field name shows their controls of direction by name, so
// that they cannot turn the rest of the message round.
TEST_F(ErrorBoxTest, AQuotedValueOrFieldNameShowsItsControlsOfDirectionByName) {
    table::TFieldDefs fields = contactFields();
    // Age becomes field 3, after the three that contactFields() gives, and takes the fourth value
    // of the row; the first case below relies on that index.
    fields.push_back({"Age", table::TFieldType::ftInteger});
    form->ClientDataSet1.SetData(packetOf(fields, {{1, "Ann", "111", 30}}));
    form->ClientDataSet1.Open();
    const struct {
        std::function<void(table::TClientDataSet&)> command;
        const char* shown;
    } cases[] = {
        {[](table::TClientDataSet& t) {
             t.Edit();
             t.Fields[3].SetValue("+7\u202E123-45");
         },
         "'+7⟨RLO⟩123-45' is not a valid integer value for the field 'Age'"},
        {[](table::TClientDataSet& t) { t.Locate("\u202Eenohp\u2066", "x", 0); },
         "ClientDataSet1: Field '⟨RLO⟩enohp⟨LRI⟩' not found."},
    };
    for (const auto& c : cases) {
        form->Button6->OnClick = [&] { c.command(form->ClientDataSet1); };
        modal.press(QMessageBox::Ok);
        QTest::mouseClick(form->Button6, Qt::LeftButton);
        ASSERT_FALSE(modal.seen().empty());
        EXPECT_EQ(modal.seen().back().text, QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(modal.seen().size(), std::size(cases));
}

// std::bad_array_new_length derives from std::bad_alloc, and both must give the same general text.
// The error made by EOutOfMemory::opening must instead show a text that names the file.
TEST_F(ErrorBoxTest, MemoryRunningOutInAClickSaysSoAndWhatToDo) {
    const struct {
        std::function<void()> click;
        const char* shown;
    } cases[] = {
        {[] { throw std::bad_alloc(); },
         "Not enough memory to finish this action; the table keeps what its completed steps "
         "did. Close other programs to free memory, then try again."},
        {[] { throw std::bad_array_new_length(); },
         "Not enough memory to finish this action; the table keeps what its completed steps "
         "did. Close other programs to free memory, then try again."},
        {[] { throw table::EOutOfMemory::opening("big.xml"); },
         "Not enough memory to open \"big.xml\". Close other programs to free memory, then "
         "open it again."},
    };
    for (const auto& c : cases) {
        form->Button3->OnClick = c.click;
        modal.press(QMessageBox::Ok);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        ASSERT_FALSE(modal.seen().empty());
        EXPECT_EQ(modal.seen().back().text, QString::fromUtf8(c.shown));
    }
    // One box for each case: checking back() alone would miss an extra box opened before the last.
    EXPECT_EQ(modal.seen().size(), std::size(cases));
}

// An object whose event handler fails, as a faulty widget's would.
class FailingReceiver : public QObject {
public:
    bool event(QEvent*) override { throw std::runtime_error("Handler failed"); }
};

// sendEvent runs the handler synchronously, so the exception must be caught between the handler
// and this call: the box shows it, and sendEvent returns false instead of throwing into the test.
TEST_F(ErrorBoxTest, AnErrorEscapingAnEventHandlerReachesTheErrorBox) {
    FailingReceiver receiver;
    modal.press(QMessageBox::Ok);
    QEvent event(QEvent::User);
    EXPECT_FALSE(QApplication::sendEvent(&receiver, &event));
    ASSERT_EQ(modal.seen().size(), 1u);
    EXPECT_EQ(modal.seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(modal.seen()[0].text, "Handler failed.");
}

TEST_F(ErrorBoxTest, MessageWindowIsPlainAndCentredOnTheScreen) {
    modal.press(QMessageBox::Ok);
    ShowMessage("6");
    ASSERT_EQ(modal.seen().size(), 1u);
    const SeenModal& window = modal.seen()[0];
    EXPECT_EQ(window.title, Application->Title());
    EXPECT_EQ(window.icon, QMessageBox::NoIcon);
    EXPECT_EQ(window.buttons, QMessageBox::Ok);
    EXPECT_EQ(window.text, "6");
    // A rectangle with an even side has no middle pixel, so rounding can part the two centres. The
    // horizontal and vertical distances may add up to 2: (1, -1) passes, (2, 1) makes 3 and fails.
    const QPoint offset =
        window.geometry.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

}  // namespace
}  // namespace testing_support
