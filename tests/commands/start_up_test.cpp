// Right after start-up the table is closed and holds no data: what each command does then.

#include "command_test.h"

namespace testing_support {
namespace {

using StartUpTest = CommandTest;

TEST_F(StartUpTest, CancellingTheFirstOpenReportsTheMissingPacketAndAnOpenStillWorksAfter) {
    // Answers are arranged in the order in which the windows come up: the file dialog is cancelled
    // first, then the error is confirmed.
    cancelDialog();
    pressOk();
    EXPECT_EQ(click(form->Button2),
              (Shown{kFileDialog, "error: ClientDataSet1: Missing data provider or data packet."}));
    EXPECT_FALSE(form->ClientDataSet1.Active());
    EXPECT_EQ(form->DBGrid1->model()->columnCount(), 0);
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), 0);

    // The failed open must leave nothing behind that would stop a later one on the same form.
    writeTableFile("contacts.xml", threeRows);
    EXPECT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"1|Ann|111", "2|Bob|222", "3|Cid|333"}));
}

TEST_F(StartUpTest, BeforeAnyOpenRecordCommandsAndSearchReportTheClosedTableSaveAndSumDoNothing) {
    // The message window ends the text with a full stop, which the dataset's own message does not
    // have.
    const std::string closed =
        "error: ClientDataSet1: Cannot perform this operation on a closed dataset.";
    const struct {
        const char* what;
        TButton* button;
        Shown shown;
    } cases[] = {
        {"insert", form->Button3, {closed}}, {"edit", form->Button4, {closed}},
        {"delete", form->Button5, {closed}}, {"search", form->Button6, {closed}},
        {"sum", form->Button7, {}},
    };
    for (const auto& c : cases) {
        // Sum is expected to open no window on a closed table, so no press of OK is arranged for
        // it.
        if (!c.shown.empty())
            pressOk();
        EXPECT_EQ(click(c.button), c.shown) << c.what;
    }
    // Save still asks for a file name, but with no data behind it the accepted name must create no
    // file.
    EXPECT_EQ(saveFile("early.xml"), Shown{kFileDialog}) << "save";
    EXPECT_EQ(folderEntries(), QStringList{}) << "no test.xml, no saved file, nothing left over";
    EXPECT_FALSE(form->ClientDataSet1.Active());
}

}  // namespace
}  // namespace testing_support
