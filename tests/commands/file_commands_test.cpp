// Open and save through their buttons and dialogs: what the grid shows after an open, a
// failed or cancelled open, and what a save writes.

#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include "command_test.h"
#include "file_test_support.h"

namespace testing_support {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class FileCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Written out of Name order and without the index, which opening builds.
        writeTableFile("contacts.xml", {threeRows[2], threeRows[0], threeRows[1]});
    }

    const std::vector<std::string> threeShown{"1|Ann|111", "2|Bob|222", "3|Cid|333"};
};

TEST_F(FileCommandTest, OpenShowsTheFileInNameOrderAndACancelledSecondOpenChangesNothing) {
    EXPECT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
    EXPECT_EQ(shownRows(), threeShown);
    EXPECT_EQ(selectedRow("open"), 0);

    selectRow(2);
    cancelDialog();
    EXPECT_EQ(click(form->Button2), Shown{kFileDialog});
    EXPECT_EQ(shownRows(), threeShown);
    EXPECT_EQ(selectedRow("cancelled open"), 2);
}

TEST_F(FileCommandTest, AFailedOpenEmptiesTheGridAndACancelledOpenBringsTheRecordsBack) {
    writeFile("notes.txt", "Ann 111, Bob 222\n");
    const std::string missing = path("missing.xml").toStdString();
    const struct {
        const char* name;
        ::testing::Matcher<Shown> shown;
    } cases[] = {
        {"missing.xml", ElementsAre(kFileDialog, "error: Cannot open file \"" + missing +
                                                     "\". No such file or directory.")},
        {"notes.txt", ElementsAre(kFileDialog, StartsWith("error: Cannot read table file \"" +
                                                          path("notes.txt").toStdString()))},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
        EXPECT_THAT(openFile(c.name, Then::pressOk), c.shown) << c.name;
        EXPECT_EQ(shownRows(), std::vector<std::string>{}) << c.name;
        EXPECT_FALSE(form->ClientDataSet1.Active()) << c.name;

        cancelDialog();
        EXPECT_EQ(click(form->Button2), Shown{kFileDialog}) << c.name;
        EXPECT_EQ(shownRows(), threeShown) << c.name;
        EXPECT_EQ(selectedRow(c.name), 0);
    }
}

TEST_F(FileCommandTest, OpeningAnEmptyFileReopensTheRecordsShownBefore) {
    writeFile("empty.xml", "");
    ASSERT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
    selectRow(1);
    EXPECT_EQ(openFile("empty.xml"), Shown{kFileDialog});
    EXPECT_EQ(shownRows(), threeShown);
    EXPECT_EQ(selectedRow("empty file"), 0);
}

TEST_F(FileCommandTest, SaveWritesTheTableUnderExactlyTheNameTypedAndReplacesAFileWithoutAsking) {
    writeFile("old.xml", "the old content, much longer than nothing, and no table at all");
    ASSERT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
    selectRow(1);
    for (const char* name : {"plain", "old.xml", "plain"}) {
        EXPECT_EQ(saveFile(name), Shown{kFileDialog}) << name << ": asked more than the name";
        EXPECT_TRUE(contentOf(path(name)).startsWith("<?xml")) << name;
        EXPECT_EQ(fileRows(path(name)), threeShown) << name;
        EXPECT_EQ(shownRows(), threeShown) << "save changed the grid";
        EXPECT_EQ(selectedRow(name), 1);
    }
    EXPECT_EQ(folderEntries(), (QStringList{"contacts.xml", "old.xml", "plain"}));
}

// The program keeps no settings, and Qt's file dialog would store its last folder and
// history in the user's configuration folder and list that folder first in the next run.
TEST_F(FileCommandTest, TheDialogsLeaveNoSettingsBehind) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    auto filesUnder = [&config] {
        QStringList files;
        QDirIterator it(config, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    };
    const QStringList before = filesUnder();
    ASSERT_EQ(openFile("contacts.xml"), Shown{kFileDialog});
    ASSERT_EQ(saveFile("copy.xml"), Shown{kFileDialog});
    EXPECT_EQ(filesUnder(), before) << config.toStdString();
    EXPECT_FALSE(QFileInfo(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName())
                     .isFile());
}

// Files other programs write: the common layout on one line in windows-1251, and packets
// that still hold their change logs, some of which change one record more than once. Each opens
// through the button with its records merged and in Name order: Russian for the first, whose LCID
// is 1049, the desktop's (English) for the second, which has none. Insert then writes test.xml in
// the common layout, merged, in that order, which opens again.
TEST_F(FileCommandTest, FilesInTheCommonLayoutOpenAndTheAutosaveWritesThatLayoutMerged) {
    const struct {
        const char* fixture;
        std::vector<std::string> shown;
        std::vector<std::string> afterInsert;  // with the Insert command's record
    } cases[] = {
        {"common-one-line-cp1251.xml",
         {"5|Борис|test2", "4|Ёлкина Вера|", "1|Сидоров Пётр|+7 495 000-00-01",
          "2|Anna Petrova|+7 495 000-00-02"},
         {"5|Борис|test2", "4|Ёлкина Вера|", "1|Сидоров Пётр|+7 495 000-00-01",
          "2|Anna Petrova|+7 495 000-00-02", "6|best|best"}},
        // Boris modified, Clara deleted, Dmitri inserted; deleted ID 7 is never handed out.
        {"change-log.xml",
         {"1|Anna|111", "2|Boris|test2", "5|Dmitri|555"},
         {"1|Anna|111", "8|best|best", "2|Boris|test2", "5|Dmitri|555"}},
        // Logs in which one record changed more than once; a record inserted and deleted
        // again keeps its ID from being handed out.
        {"chain-insert-edit.xml",
         {"1|Anna|111", "2|Boris|test2"},
         {"1|Anna|111", "3|best|best", "2|Boris|test2"}},
        {"chain-edit-edit.xml",
         {"1|Anna|111", "2|Borya|333"},
         {"1|Anna|111", "3|best|best", "2|Borya|333"}},
        {"chain-edit-delete.xml", {"1|Anna|111"}, {"1|Anna|111", "3|best|best"}},
        {"chain-insert-delete.xml", {"1|Anna|111"}, {"1|Anna|111", "6|best|best"}},
        {"chain-insert-edit-edit-delete.xml", {"1|Anna|111"}, {"1|Anna|111", "10|best|best"}},
    };
    for (const auto& c : cases) {
        QFile::remove(path("theirs.xml"));
        ASSERT_TRUE(
            QFile::copy(QString(CONTACTS_TEST_DATA_DIR "/good/") + c.fixture, path("theirs.xml")));
        ASSERT_EQ(openFile("theirs.xml"), Shown{kFileDialog}) << c.fixture;
        EXPECT_EQ(shownRows(), c.shown) << c.fixture;

        ASSERT_EQ(click(form->Button3), Shown{}) << c.fixture;
        const std::vector<std::string>& expected = c.afterInsert;
        const QByteArray saved = contentOf(path("test.xml"));
        EXPECT_TRUE(saved.contains(
            R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>)"))
            << saved.toStdString();
        EXPECT_FALSE(saved.contains("CHANGE_LOG") || saved.contains("RowState")) << c.fixture;
        EXPECT_EQ(fileRows(path("test.xml")), expected) << c.fixture;

        ASSERT_EQ(openFile("test.xml"), Shown{kFileDialog}) << c.fixture;
        EXPECT_EQ(shownRows(), expected) << c.fixture;
    }
}

TEST_F(FileCommandTest, ATableOfEveryTypeOpensThroughTheButtonAndInsertKeepsItsFieldsAndRows) {
    const QByteArray source =
        contentOf(QString::fromStdString(file_testing::dataFile("good/typed-contacts.xml")));
    writeFile("typed.xml", source);
    ASSERT_EQ(openFile("typed.xml"), Shown{kFileDialog});
    const QAbstractItemModel& model = *form->DBGrid1->DataSource();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 20);
    EXPECT_EQ(model.headerData(19, Qt::Horizontal).toString(), "Home phone");
    EXPECT_EQ(model.index(0, 1).data().toString(), "Anna Petrova");
    EXPECT_EQ(model.index(0, 4).data().toString(), "Да");
    EXPECT_EQ(model.index(0, 8).data().toString(), "Позвонить в пятницу");

    EXPECT_EQ(click(form->Button3), Shown{});
    const QByteArray saved = contentOf(path("test.xml"));
    auto fields = [](const QByteArray& text) {
        const qsizetype begin = text.indexOf("<FIELDS>"), end = text.indexOf("</FIELDS>");
        return text.mid(begin, end - begin);
    };
    EXPECT_EQ(fields(saved), fields(source));
    for (const QByteArray& line : source.split('\n')) {
        if (line.startsWith("<ROW ")) {
            EXPECT_TRUE(saved.contains(line + "\n")) << line.toStdString();
        }
    }
    EXPECT_TRUE(saved.contains("<ROW ID=\"4\" Name=\"best\" Phone=\"best\"/>\n"));
}

}  // namespace
}  // namespace testing_support
