// Every file of tests/data/bad fails to open with its own clear message, both when read
// directly and when a table loads it; the table then stays closed and keeps its data.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "contact_table_fixture.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "store/errors.h"

namespace {

using file_testing::dataFile;

// What follows "Cannot read table file "<path>"" in each file's message.
const std::map<std::string, std::string> kBadFiles = {
    {"bad-character-reference.xml",
     " at line 15, column 1: row 2: the value of \"Name\" holds the character reference "
     "\"&#1;\", which names no character XML allows"},
    {"bad-flag-value.xml",
     " at line 9, column 1: the attribute DISABLE_DELETES of <PARAMS> is \"yes\"; it must be "
     "true or false"},
    {"bare-ampersand.xml",
     " at line 15, column 1: row 2: the value of \"Name\" holds a \"&\" that begins no "
     "reference (write a literal \"&\" as &amp;)"},
    {"binary-packet.xml",
     " at line 1, column 1: the file is not XML (a table file starts with \"<\"), so it is not "
     "a table file"},
    {"bom-contradicts-declaration.xml",
     " at line 1, column 1: the file starts with a UTF-8 byte-order mark, but its XML "
     "declaration names the encoding \"windows-1251\""},
    {"control-character.xml",
     " at line 14, column 21: the file holds the character U+0001, which XML does not allow"},
    {"deep-nesting.xml",
     " at line 16, column 1: the element <a> inside <ROWDATA>, where only <ROW> elements may "
     "stand"},
    {"duplicate-field-attribute.xml",
     " at line 7, column 1: <FIELD> has the attribute attrname twice"},
    {"duplicate-field-names.xml", " at line 7, column 1: two fields are named \"Name\""},
    {"duplicate-row-attribute.xml",
     " at line 15, column 1: row 2: the field \"Name\" has two values"},
    {"empty-field-list.xml", " at line 4, column 1: <FIELDS> lists no field"},
    {"entity-bomb.xml",
     " at line 2, column 1: the file holds a document type declaration (<!DOCTYPE ...>), which "
     "table files may not have"},
    {"external-entity.xml",
     " at line 2, column 1: the file holds a document type declaration (<!DOCTYPE ...>), which "
     "table files may not have"},
    {"field-name-not-xml-name.xml",
     " at line 7, column 1: the field name \"Phone number\" is not an XML name, so rows cannot "
     "store its values (a name starts with a letter or \"_\" and holds letters, digits, \"_\", "
     "\"-\" and \".\")"},
    {"float-not-a-number.xml",
     " at line 16, column 1: row 2: the value \"1,5\" of the float field \"Price\" is not a "
     "number of its range"},
    {"huge-attribute.xml",
     " at line 15, column 1: row 2: the value \"7777777777777777777777777777777777777777...\" "
     "of the autoinc field \"ID\" is not a whole number from -2^63 to 2^63-1"},
    {"id-not-a-number.xml",
     " at line 15, column 1: row 2: the value \"three\" of the autoinc field \"ID\" is not a "
     "whole number from -2^63 to 2^63-1"},
    {"id-out-of-range.xml",
     " at line 15, column 1: row 2: the value \"9223372036854775808\" of the autoinc field "
     "\"ID\" is not a whole number from -2^63 to 2^63-1"},
    {"index-on-missing-field.xml",
     " at line 10, column 1: the index \"iName\" is on the field \"Surname\", which the table "
     "does not have"},
    {"invalid-utf8.xml",
     " at line 14, column 21: the byte 0xFF is not UTF-8, the encoding the file declares (a "
     "file in windows-1251 should say encoding=\"windows-1251\" in its XML declaration)"},
    {"mismatched-end-tag.xml",
     " at line 17, column 3: the XML is malformed: start-end tags mismatch"},
    {"mixed-encodings-bom.xml",
     " at line 15, column 19: the byte 0xD2 is not UTF-8, the encoding the file declares (a "
     "file in windows-1251 should say encoding=\"windows-1251\" in its XML declaration)"},
    {"mixed-encodings-declared.xml",
     " at line 15, column 19: the byte 0xD2 is not UTF-8, the encoding the file declares (a "
     "file in windows-1251 should say encoding=\"windows-1251\" in its XML declaration)"},
    {"no-field-list.xml", " at line 3, column 1: <METADATA> has no <FIELDS>, the field list"},
    {"not-xml.xml",
     " at line 1, column 1: the file is not XML (a table file starts with \"<\"), so it is not "
     "a table file"},
    {"nul-byte.xml",
     " at line 14, column 21: the file holds the character U+0000, which XML does not allow"},
    {"row-with-content.xml",
     " at line 16, column 13: row 3: a <ROW> element holds its values in attributes and must "
     "be empty, but it holds the element <Name>"},
    {"second-root.xml",
     " at line 19, column 1: the file has a second root element, <DATAPACKET>; a table file "
     "has one"},
    {"string-without-width.xml",
     " at line 6, column 1: the string field \"Name\" needs a width that is a whole number from "
     "1 to 2147483647"},
    {"text-in-rows.xml",
     " at line 13, column 10: text inside <ROWDATA>, where only <ROW> elements may stand"},
    {"too-many-cells.xml",
     " at line 5906, column 1: the table is too large to open: its 400 fields by 5503 rows "
     "would need far more memory than its file"},
    {"truncated-after-row.xml",
     " at line 16, column 33: the XML is malformed: start-end tags mismatch; the file ends "
     "after row 3, so it is cut short"},
    {"truncated-before-root-end.xml",
     " at line 17, column 11: the XML is malformed: start-end tags mismatch; the file ends "
     "after row 3, so it is cut short"},
    {"truncated-in-declaration.xml",
     " at line 1, column 20: the XML is malformed: error parsing document "
     "declaration/processing instruction; the file ends before its rows, so it is cut short"},
    {"truncated-in-fields.xml",
     " at line 6, column 29: the XML is malformed: error parsing element attribute; the file "
     "ends before its rows, so it is cut short"},
    {"truncated-in-row.xml",
     " at line 15, column 19: the XML is malformed: error parsing element attribute; the file "
     "ends after row 1, so it is cut short"},
    {"undefined-entity.xml",
     " at line 15, column 1: row 2: the value of \"Name\" holds the entity reference "
     "\"&nbsp;\", which is not defined (only &amp; &lt; &gt; &quot; &apos; and character "
     "references are)"},
    {"unknown-field-type.xml",
     " at line 7, column 1: the field \"Phone\" has the type \"blob\", which this program "
     "does not hold (it holds i1, i2, i4, i8, ui1, ui2, ui4, r8, string, string.uni, "
     "boolean, date, time, dateTime, SQLdateTime, fixed, fixedFMT and bin.hex, and the "
     "earlier layout's integer, autoinc and float)"},
    {"unknown-row-attribute.xml",
     " at line 15, column 1: row 2: the attribute \"Email\" names no field of the table"},
    {"unsupported-encoding.xml",
     " at line 1, column 1: the encoding \"x-unheard-of\" is not one this program knows; save "
     "the file as UTF-8"},
    {"utf16-unpaired-surrogate.xml",
     " at line 14, column 20: the file is in UTF-16 but holds a unit that is not UTF-16 (an "
     "unpaired surrogate or a lone last byte)"},
    {"whitespace-only.xml", ": the file holds only white space"},
    {"wrong-root.xml",
     " at line 2, column 1: the root element is <TABLE>, not <DATAPACKET>, so this is not a "
     "table file"},
    {"wrong-version.xml",
     " at line 2, column 1: the file has the format version \"1.0\"; this program reads "
     "version 2.0"},
    // Not well-formed in ways the XML parser itself lets pass.
    {"lt-in-attribute.xml",
     " at line 14, column 1: row 1: the value of \"Name\" holds a \"<\", which XML allows in a "
     "value only as &lt;"},
    {"declaration-not-at-start.xml",
     " at line 2, column 1: an XML declaration (<?xml ...?>) stands only at the very start of a "
     "file"},
    {"declaration-version-broken.xml",
     " at line 1, column 20: the XML declaration is malformed (it reads <?xml version=\"1.0\" "
     "encoding=\"...\" standalone=\"...\"?>, the last two optional)"},
    {"declaration-with-reference.xml",
     " at line 1, column 1: a processing instruction is named \"xm&lt;rsion=\"1.0\"\", which is "
     "not an XML name"},
    {"doctype-after-comment.xml",
     " at line 2, column 14: the file holds a document type declaration (<!DOCTYPE ...>), which "
     "table files may not have"},
    {"double-hyphen-in-comment.xml",
     " at line 13, column 8: a comment holds \"--\", which XML allows only at its end"},
    // The common layout: field types and the change log.
    {"field-named-row-state.xml",
     " at line 7, column 1: a field is named RowState, the attribute that holds a row's state in "
     "the change log"},
    {"log-leaves-out-a-row.xml",
     " at line 9, column 1: the change log does not add up: row 4 has the RowState 4, but no entry "
     "lists it"},
    {"log-leaves-out-an-original.xml",
     " at line 9, column 1: the change log does not add up: row 2 is an original (RowState 1) that "
     "no row replaces"},
    {"log-modified-without-original.xml",
     " at line 9, column 1: the change log does not add up: row 5 is modified (RowState 8) but "
     "replaces no row"},
    {"log-not-whole-entries.xml",
     " at line 9, column 1: the change log does not add up: it holds 5 numbers, which do not make "
     "whole entries of three"},
    {"log-replaces-no-original.xml",
     " at line 9, column 1: the change log does not add up: row 5 replaces row 1, which has "
     "the RowState 0, not an earlier version of a record (1, 4 or 8)"},
    {"log-row-outside-rows.xml",
     " at line 9, column 1: the change log does not add up: an entry names row 9, but <ROWDATA> "
     "holds 5 rows"},
    {"log-row-replaced-twice.xml",
     " at line 9, column 1: the change log does not add up: row 2 is replaced twice"},
    {"log-state-disagrees.xml",
     " at line 9, column 1: the change log does not add up: it gives row 4 the RowState 2, but the "
     "row has the RowState 4"},
    {"nested-table.xml",
     " at line 7, column 1: the field \"Phone\" is a nested table, and nested tables are not "
     "supported"},
    {"refused-field-type.xml",
     " at line 7, column 1: the field \"Phone\" has the type \"i16\", which this program does "
     "not hold (it holds i1, i2, i4, i8, ui1, ui2, ui4, r8, string, string.uni, boolean, "
     "date, time, dateTime, SQLdateTime, fixed, fixedFMT and bin.hex, and the earlier "
     "layout's integer, autoinc and float)"},
    {"refused-subtype.xml",
     " at line 7, column 1: the field \"Phone\" of the type \"string\" has the SUBTYPE "
     "\"Money\", which this program does not hold (it holds Guid and FixedChar on this type)"},
    {"row-state-nested.xml",
     " at line 15, column 1: row 4: its RowState says a nested table changed, and this program "
     "holds no nested tables"},
    {"small-integer-out-of-range.xml",
     " at line 9, column 1: row 2: the value \"32768\" of the integer field \"Count\" is not a "
     "whole number from -32768 to 32767"},
    {"unicode-width-odd.xml",
     " at line 3, column 1: the string field \"Code\" needs a width that is a whole number from 1 "
     "to 4294967294, two bytes per character"},
    // Every field type the program holds, their values, field names and change-log chains.
    {"attrname-with-blank.xml",
     " at line 26, column 1: the field name \"Home phone\" is not an XML name, so rows cannot "
     "store its values (a name starts with a letter or \"_\" and holds letters, digits, "
     "\"_\", \"-\" and \".\")"},
    {"bad-base64.xml",
     " at line 31, column 1: row 1: the value \"*e1xydGYxIGJvbGR9\" of the note field "
     "\"Markup\" is not base64 (the letters A-Z and a-z, digits, \"+\" and \"/\" in groups "
     "of four, the last one padded with \"=\")"},
    {"bad-boolean.xml",
     " at line 31, column 1: row 1: the value \"yes\" of the boolean field \"Active\" is not "
     "TRUE or FALSE"},
    {"bad-date-time.xml",
     " at line 31, column 1: row 1: the value \"19900315 14:30:05000\" of the date-time field "
     "\"LastSeen\" is not a date and time written YYYYMMDDTHH:MM:SS and milliseconds, such "
     "as 19900315T14:30:05000"},
    {"bad-date.xml",
     " at line 31, column 1: row 1: the value \"19901345\" of the date field \"Birthday\" is "
     "not a date written YYYYMMDD, such as 19900315"},
    {"bad-time.xml",
     " at line 31, column 1: row 1: the value \"25:00:00000\" of the time field \"Met\" is "
     "not a time written HH:MM:SS and milliseconds, such as 14:30:05000"},
    {"chain-insertion-replaces.xml",
     " at line 9, column 1: the change log does not add up: row 3 is inserted (RowState 4) "
     "but replaces row 2; an inserted record has no earlier version"},
    {"chain-links-to-itself.xml",
     " at line 9, column 1: the change log does not add up: row 3 replaces itself"},
    {"chain-loop.xml",
     " at line 9, column 1: the change log does not add up: row 2 lies on a loop of rows that "
     "replace one another"},
    {"chain-replaces-a-deletion.xml",
     " at line 9, column 1: the change log does not add up: row 3 replaces row 2, which has "
     "the RowState 2, not an earlier version of a record (1, 4 or 8)"},
    {"duplicate-field-real-names.xml", " at line 26, column 1: two fields are named \"Phone\""},
    {"ebcdic.xml", ": the file is in EBCDIC, which does not keep ASCII as ASCII; save it as UTF-8"},
    {"field-with-unknown-child.xml",
     " at line 7, column 55: the field \"Phone\" holds the element <NOTE>; a field holds only "
     "empty <PARAM> elements"},
    {"fixed-too-many-decimals.xml",
     " at line 31, column 1: row 1: the value \"1234.505\" of the fixed-point field "
     "\"Balance\" is not a decimal with at most 2 digits after the point, its DECIMALS"},
    {"fixed-too-many-digits.xml",
     " at line 31, column 1: row 1: the value \"123456789.50\" of the fixed-point field "
     "\"Balance\" is not a decimal with at most 8 digits before the point (its WIDTH less "
     "its DECIMALS)"},
    {"fixed-with-exponent.xml",
     " at line 31, column 1: row 1: the value \"1.2345e3\" of the fixed-point field "
     "\"Balance\" is not a decimal written with \".\", such as 1234.50 (no exponent, no "
     "\"+\")"},
    {"fixed-without-decimals.xml",
     " at line 10, column 1: the fixed-point field \"Balance\" needs DECIMALS, its digits "
     "after the point, a whole number from 0 to 10"},
    {"nested-type.xml",
     " at line 7, column 1: the field \"Phone\" is a nested table, and nested tables are not "
     "supported"},
    {"utf32-declared.xml",
     " at line 1, column 1: the encoding \"UTF-32\" does not keep ASCII as ASCII, so table "
     "files cannot be in it; save the file as UTF-8"},
    {"utf7-declared.xml",
     " at line 1, column 1: the encoding \"UTF-7\" does not keep ASCII as ASCII, so table "
     "files cannot be in it; save the file as UTF-8"},
    {"utf8-declared-windows-1251.xml",
     " at line 1, column 1: the file declares the encoding \"windows-1251\" but holds UTF-8; "
     "correct the encoding its XML declaration names to UTF-8"},
    // Odd shapes: the one fault of a file comes after thousands of entries of one kind.
    {"nul-first.xml",
     " at line 1, column 1: the file starts with a NUL byte (the character U+0000), which XML "
     "does not allow; a table file starts with \"<\""},
    {"many-parameters-last-repeats-a-name.xml",
     " at line 9, column 1: <PARAMS> has the attribute P0 twice"},
    {"many-indexes-last-repeats-a-name.xml", " at line 9, column 1: two indexes are named \"i0\""},
    {"many-index-elements-last-on-missing-field.xml",
     " at line 5011, column 1: the index \"last\" is on the field \"Surname\", which the table "
     "does not have"},
    {"many-index-elements-last-repeats-a-parameters-name.xml",
     " at line 5010, column 1: two indexes are named \"p3\""},
    {"many-fields-last-repeats-a-name.xml", " at line 5008, column 1: two fields are named \"F0\""},
};

// Each tail in kBadFiles brings its own separator, " at line ..." where the fault has a place or
// ": ..." where it concerns the file as a whole, so nothing is put between the closing quote and
// the tail. The name must be a key of the map: at() throws std::out_of_range for one that is not,
// which fails the test that asked.
std::string expectedMessage(const std::string& name) {
    return "Cannot read table file \"" + table::expandFileName(dataFile("bad/" + name)) + "\"" +
           kBadFiles.at(name);
}

// Goes from the folder to the map, while the two loops further down go from the map to the folder.
// Together they keep the two in step: a file added without a message fails here, and a message
// whose file is gone fails there.
TEST(BadTableFiles, EveryFileOfTheCorpusHasItsExpectedMessage) {
    // The iterator lists one folder level, in no specified order, so nothing here may depend on
    // which file comes first. If the folder does not exist the constructor throws, and the test
    // fails instead of passing with nothing checked.
    for (const auto& entry : std::filesystem::directory_iterator(dataFile("bad"))) {
        // The keys of the map are bare file names, so the folder part of the entry is dropped
        // before the lookup.
        std::string name = entry.path().filename().string();
        // empty.xml is the one file that may stand without a message: reading a file of zero
        // length raises nothing and gives no packet, so it has no refusal to compare. The last
        // test of this file covers it. A new file in the folder needs an entry in kBadFiles, not
        // another exception here.
        EXPECT_TRUE(kBadFiles.count(name) || name == "empty.xml") << name << " has no case";
    }
}

// The message with which `open` refuses the file, or "opened" when it does not.
std::string refusalOf(const std::function<void()>& open) {
    // Only table::EPacketError, or a class derived from it, counts as a refusal. An exception of
    // another kind passes through to the test framework, which reports it as a failure, so the
    // callers check the kind of the error as well as its words.
    try {
        open();
    } catch (const table::EPacketError& e) {
        // The text is copied into the returned string while the exception still exists; the
        // pointer what() gives must not be kept beyond the handler.
        return e.what();
    }
    // This word can never match an expected message, since those start with "Cannot read table
    // file". A file that opens by mistake therefore shows up in the comparison as "opened" against
    // the message it should have given.
    return "opened";
}

// Reads through the file reader alone, with no table involved. When this test passes and the
// loading test below fails, the fault lies in how the table handles the refusal, not in the
// reading or the wording.
TEST(BadTableFiles, ReadingEachFailsWithItsMessage) {
    // The map is sorted, so files are tried in the order of their names, whatever the order of the
    // entries above. The check inside is EXPECT and not ASSERT: one wrong message is reported and
    // the rest of the files are still tried.
    for (const auto& [name, message] : kBadFiles) {
        EXPECT_EQ(refusalOf([&] { table::readPacketFile(dataFile("bad/" + name)); }),
                  expectedMessage(name));
    }
}

// Adds nothing to the contact table fixture but a suite name of its own. The inherited member
// called table shares its name with the namespace: before "::" the compiler looks only for
// namespaces and types, so table::readPacketFile and table.LoadFromFile can stand in the same
// test.
class BadTableFileLoad : public testing_support::ContactTableTest {};

// One table goes through the whole corpus instead of a fresh one for each file. Each round must
// hand the next an open table with the same two records, so the data has to outlast not just one
// failed load but a long run of them.
TEST_F(BadTableFileLoad, LeavesTheTableClosedWithItsDataKept) {
    // These two records are the data to be kept. The table is open when the first bad file is
    // loaded, so the later check that it is closed sees a change the failed load made, not a state
    // it was in from the start.
    open({{1, "Anna", "1"}, {2, "Boris", "2"}});
    for (const auto& [name, message] : kBadFiles) {
        // The table must pass on the reader's message unchanged: the expected text is the same one
        // the direct reading test uses, with nothing added for the table.
        EXPECT_EQ(refusalOf([&] { table.LoadFromFile(dataFile("bad/" + name)); }),
                  expectedMessage(name));
        // Must come before Open() below, which makes the table active again and would hide a load
        // that had left it open. The file name is added to the report because the loop would
        // otherwise not tell which file failed.
        EXPECT_FALSE(table.Active()) << name;
        // Opens without naming a file, so the rows listed next can only come from the data the
        // table held before the load. It also prepares the next round, which has to start from an
        // open table again.
        table.Open();
        // Compares the full list, so rows taken over from a half-read file would show as well as
        // lost ones. Many files of the corpus have a good first row and the fault in the second,
        // as id-not-a-number.xml does, and that first row must not get into the table.
        EXPECT_EQ(names(), (std::vector<std::string>{"Anna", "Boris"})) << name;
    }
}

// The same call on the same file has two outcomes, decided by whether the table already holds
// data. The order of the steps matters: the table has to be without data for the first load, and
// is given a record only after that.
TEST_F(BadTableFileLoad, ZeroLengthFileReopensTheKeptDataOrReportsThatThereIsNone) {
    const std::string empty = dataFile("bad/empty.xml");
    // No exception and no packet is how the reader reports zero length. This differs from
    // whitespace-only.xml, which has bytes in it and is refused with a message of its own. Code
    // that calls the reader must test the optional before using it.
    EXPECT_FALSE(table::readPacketFile(empty).has_value());
    // The fixture's table has been given no records yet, so there is nothing to fall back on and
    // the load has to raise an error. That error is caught as EDatabaseError, because it concerns
    // a table without data and not a malformed file.
    try {
        table.LoadFromFile(empty);
        // Reached only when the load raises nothing. Without this line the test would pass
        // silently in that case, as the check of the message stands in the handler.
        ADD_FAILURE() << "opened without data";
    } catch (const table::EDatabaseError& e) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two plain C strings would compare
        // their addresses. The text names no file, unlike the messages in kBadFiles.
        EXPECT_STREQ(e.what(), "ClientDataSet1: Missing data provider or data packet");
    }
    // The failed load must leave the table closed here too, as after a refused file.
    EXPECT_FALSE(table.Active());
    open({{1, "Anna", "1"}});
    // The second load of the same empty file now finds a record to keep, so it must return
    // normally. An exception here would leave the test body and fail it.
    table.LoadFromFile(empty);
    // Here the table is open straight after the load, with no call of Open(), whereas after a
    // refused file it stays closed until Open() is called.
    EXPECT_TRUE(table.Active());
    // The record must be the one given before the load: an empty file stands for "no new data" and
    // not for a table of zero rows, which would give an empty list here.
    EXPECT_EQ(names(), std::vector<std::string>{"Anna"});
}

}  // namespace
