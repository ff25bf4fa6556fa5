// The grid through the desktop's accessibility bus: the window shows a table of a thousand
// records, more than the grid has room for, while accessible_grid.py reads it as a screen
// reader would (see there for what it checks). Run under xvfb-run, a window manager and a
// D-Bus session with the accessibility bus (CMakeLists.txt).

#include <QProcess>
#include <QTest>

#include "window_fixture.h"

namespace testing_support {
namespace {

class GridAccessibleTest : public WindowTest {};

TEST_F(GridAccessibleTest, AScreenReaderReachesEveryRecordAndHearsTheCurrentOne) {
    constexpr int kRows = 1000;
    open(numberedRows(kRows, 7, "N", "P"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->Button1->setFocus();  // the grid has no focus until it is asked for it

    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedChannels);
    reader.start(QStringLiteral(ACCESSIBLE_GRID_SCRIPT),
                 {form->windowTitle(), QString::number(kRows)});
    ASSERT_TRUE(reader.waitForStarted());
    // The window must go on answering the bus while the reader asks.
    for (int waited = 0; reader.state() != QProcess::NotRunning && waited < 60'000; waited += 20)
        QTest::qWait(20);
    ASSERT_EQ(reader.state(), QProcess::NotRunning) << "the reader did not finish";
    EXPECT_EQ(reader.exitCode(), 0) << "the reader found problems (above)";
}

}  // namespace
}  // namespace testing_support
