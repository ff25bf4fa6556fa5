// On a real X server under a window manager (openbox), a file command's work starts only
// once the window shows again where its dialog was: what the screen shows of the window
// while a large table is being saved is what it shows after the save, not the closed
// dialog's picture. A second connection to the X server takes the picture during the save,
// when the save's temporary file appears, and once more after it.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "command_test.h"
#include "screen_pixels.h"

namespace testing_support {
namespace {

std::vector<unsigned long> screenPixels(const QRect& area) {
    return ::screenPixels(area.x(), area.y(), area.width(), area.height());
}

// Whether a file whose name ends in ".tmp" is in `folder`.
bool holdsTemporaryFile(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".tmp")
            return true;
    }
    return false;
}

// `count` rows whose names are drawn at random, as a large table has them.
std::vector<ContactRow> randomRows(int count) {
    static const char* const kFirst[] = {"Анна", "Борис", "Вера", "Глеб", "Ирина",
                                         "Олег", "Emma",  "Jack", "Liam", "Sophia"};
    static const char* const kLast[] = {"Иванов", "Попова", "Соколов", "Smith", "Brown", "Lee"};
    std::mt19937 random(7);
    std::vector<ContactRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string name = std::string(kFirst[random() % 10]) + " " + kLast[random() % 6];
        rows.push_back({i + 1, std::move(name), "+7 900 " + std::to_string(random() % 10000000)});
    }
    return rows;
}

using RepaintOnXServerTest = CommandTest;

TEST_F(RepaintOnXServerTest, TheSaveStartsOnceTheWindowShowsAgainWhereItsDialogWas) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return framedByWindowManager(*form); }, 10000))
        << "the window manager never framed the window";
    open(randomRows(1000000));
    QApplication::processEvents();
    // The grid's rows below its first three: what the dialog covers, and what neither the
    // window's activation nor its current record changes.
    const TDBGrid& grid = *form->DBGrid1;
    const QRect rows = grid.viewport()->rect().adjusted(0, grid.viewport()->height() / 3, 0, 0);
    const QRect area(grid.viewport()->mapToGlobal(rows.topLeft()), rows.size());
    const std::filesystem::path folderPath = folder.path().toStdString();

    std::atomic<bool> accepted = false, saved = false, seenDuring = false;
    std::vector<unsigned long> during;
    std::thread watcher([&] {
        while (!accepted && !saved)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (!saved && !holdsTemporaryFile(folderPath))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!saved) {
            during = screenPixels(area);
            seenDuring = !saved;  // the picture was taken whole before the save ended
        }
    });
    modal.then([&](QWidget* dialog) {
        QTest::qWait(200);  // the dialog framed and drawn over the window
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->close();
            return;
        }
        name->setText(QStringLiteral("big.xml"));
        accepted = true;
        QTest::keyClick(name, Qt::Key_Return);
    });
    click(form->Button1);
    saved = true;
    watcher.join();
    ASSERT_TRUE(QFileInfo::exists(path("big.xml")));
    ASSERT_TRUE(seenDuring) << "the save ended before the picture during it was taken";
    QTest::qWait(300);
    const std::vector<unsigned long> after = screenPixels(area);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(during == after) << "while the save ran, the window showed another picture "
                                    "where the dialog had been";
}

}  // namespace
}  // namespace testing_support
