// While a command works on a file the busy cursor shows, and the window is repainted before
// the work starts, so nothing a closed dialog covered stays on it; the error box of a
// failed command shows with the ordinary cursor.

#include <QPaintEvent>

#include "command_test.h"

namespace testing_support {
namespace {

// Calls `probe` at each paint of the window that happens under the busy cursor, and keeps
// what it said.
class BusyPaints : public QObject {
public:
    BusyPaints(QWidget* window, std::function<bool()> probe) : probe_(std::move(probe)) {
        window->installEventFilter(this);
    }
    const std::vector<bool>& seen() const { return seen_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QCursor* cursor = QApplication::overrideCursor();
        if (event->type() == QEvent::Paint && cursor && cursor->shape() == Qt::WaitCursor)
            seen_.push_back(probe_());
        return false;
    }

private:
    std::function<bool()> probe_;
    std::vector<bool> seen_;
};

using BusyCursorTest = CommandTest;

TEST_F(BusyCursorTest, EachFileCommandRepaintsTheWindowUnderTheBusyCursorBeforeTheFileWork) {
    writeTableFile("contacts.xml", threeRows);
    writeTableFile("one.xml", {{7, "Dan", "777"}});
    ASSERT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
    const auto exists = [this](const char* name) {
        return [this, name] { return QFileInfo::exists(path(name)); };
    };
    const struct {
        const char* what;
        TButton* button;
        const char* choose;          // the name typed in the file dialog, if any
        std::function<bool()> done;  // whether the command's file work is done
    } cases[] = {
        {"save", form->Button1, "saved.xml", exists("saved.xml")},
        {"open", form->Button2, "one.xml", [this] { return shownRows().size() == 1; }},
        {"insert", form->Button3, nullptr, exists("test.xml")},
        {"edit", form->Button4, nullptr, exists("test.xml")},
        {"delete", form->Button5, nullptr, exists("test.xml")},
    };
    for (const auto& c : cases) {
        QFile::remove(path("test.xml"));
        BusyPaints paints(form, c.done);
        if (c.choose)
            choose(c.choose);
        const Shown shown = click(c.button);
        EXPECT_EQ(shown, c.choose ? Shown{kFileDialog} : Shown{}) << c.what;
        ASSERT_FALSE(paints.seen().empty()) << c.what << ": no repaint under the busy cursor";
        EXPECT_FALSE(paints.seen().front()) << c.what << ": repainted after the file work";
        EXPECT_TRUE(c.done()) << c.what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what << ": cursor left busy";
    }
}

TEST_F(BusyCursorTest, NoBusyCursorWhileADialogOrTheErrorBoxIsOpen) {
    writeFile("bad.xml", "<DATAPACKET");
    pressOk();
    const Shown shown = openFile("bad.xml");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].rfind("error: ", 0), 0u) << shown[1];
    for (const SeenModal& seen : modal.seen())
        EXPECT_FALSE(seen.busyCursor) << seen.className.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace testing_support
