// The XML form of a packet: the documented layout, what survives a round trip, escaping, and
// the reader's two paths (row data in pieces, or the whole document as one tree).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "packet/packet_xml.h"
#include "packet_xml_internal.h"
#include "store/errors.h"
#include "xml_text.h"

namespace {

using file_testing::dataFile;
using file_testing::readBytes;
using file_testing::rowsOf;
using file_testing::xmlOf;
using table::DataPacket;
using table::TFieldType;
using table::Variant;
using testing_support::contactPacket;
using testing_support::packetOf;

DataPacket examplePacket() {
    DataPacket packet = contactPacket({{2, "Anna Petrova", "+7 900 555-01-02"},
                                       {3, "Tom & Jerry", "test2"},
                                       {1, "Иван Петров", std::nullopt}});
    packet.params.autoIncValue = 4;
    packet.params.indexDefs = {{"iName", "Name", table::ixPrimary}};
    return packet;
}

// A packet of every field type, with nulls, empty text and every parameter set.
DataPacket everythingPacket() {
    DataPacket packet =
        packetOf({{"ID", TFieldType::ftAutoInc, 0, table::faReadonly},
                  {"Name", TFieldType::ftString, 20, 0},
                  {"Count", TFieldType::ftInteger, 0, 0},
                  {"Price", TFieldType::ftFloat, 0, table::faReadonly},
                  {"Заметка", TFieldType::ftString, 5, 0}},
                 {{7, "Zoe", -12, 0.1, "длиннее пяти букв"},
                  {3, "", Variant(), -1e-300, Variant()},
                  {Variant(), "a&b<c>\"d'e", std::int64_t{9007199254740993}, Variant(), "\t\n\r"}});
    packet.params = {12,
                     {{"iName", "Name", table::ixPrimary}, {"byCount", "Count", 14}},
                     true,
                     true,
                     true,
                     true,
                     {{"LCID", "1049"}, {"MY_NOTE", "a&b \"c\""}}};
    return packet;
}

DataPacket read(const std::string& xml, const table::internal::PacketReadOptions& options = {}) {
    return table::internal::readPacketXml(xml, "t.xml", options);
}

// The first block of XML in the format's documentation.
std::string documentedExample() {
    std::string doc = readBytes(dataFile("../../docs/file-format.md"));
    std::size_t begin = doc.find("```xml\n");
    std::size_t end = doc.find("```", begin + 7);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return doc.substr(begin + 7, end - begin - 7);
}

TEST(PacketXml, WritesTheDocumentedExampleByteForByte) {
    std::string xml = xmlOf(examplePacket());
    EXPECT_EQ(xml, documentedExample());
    EXPECT_EQ(xml, readBytes(dataFile("good/example.xml")));
}

TEST(PacketXml, RoundTripKeepsFieldsParamsRowsAndTheirOrder) {
    DataPacket original = everythingPacket();
    std::string xml = xmlOf(original);
    DataPacket back = read(xml);
    file_testing::expectSamePacket(back, original);
    EXPECT_EQ(xmlOf(back), xml);
}

TEST(PacketXml, EscapesTextSoThatItReadsBackUnchanged) {
    struct Case {
        std::string value, written;
    } cases[] = {
        {"Tom & \"Jerry\" <x> 'y'", "Tom &amp; &quot;Jerry&quot; &lt;x&gt; &apos;y&apos;"},
        {"tab\tline\nreturn\r\nend", "tab&#9;line&#10;return&#13;&#10;end"},
        {"  two  blanks  ", "  two  blanks  "},
        {"Иван Петров 😀", "Иван Петров 😀"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string xml = xmlOf(contactPacket({{1, c.value, "x"}}));
        EXPECT_NE(xml.find("Name=\"" + c.written + "\""), std::string::npos) << c.value;
        EXPECT_EQ(rowsOf(read(xml))[0][1], Variant(c.value)) << c.value;
    }
}

TEST(PacketXml, AHugeValueIsWrittenInBoundedPiecesAndReadsBackWhole) {
    // Characters of 1 to 4 bytes and escapes, so that slices are cut everywhere.
    std::string value;
    while (value.size() < (std::size_t{3} << 20))
        value += "ab&Я😀 <€\t";
    DataPacket packet = contactPacket({{1, value, "x"}});
    std::string xml;
    std::size_t largestPiece = 0;
    table::writePacketXmlInPieces(packet.ref(), 64 << 10, [&](std::string& piece) {
        largestPiece = std::max(largestPiece, piece.size());
        xml += piece;
    });
    EXPECT_LT(largestPiece, std::size_t{256} << 10);
    EXPECT_EQ(xml, xmlOf(packet));
    EXPECT_EQ(rowsOf(read(xml))[0][1], Variant(value));
}

TEST(PacketXml, WritesWhatXmlCannotCarryAsTheReplacementCharacter) {
    struct Case {
        std::string value, readBack;
    } cases[] = {
        {"a\x01z", "a\uFFFDz"},  // a control character XML 1.0 forbids
        {std::string("a\0z", 3), "a\uFFFDz"},
        {"a\xC3z", "a\uFFFDz"},                      // not UTF-8
        {"a\xED\xA0\x80z", "a\uFFFD\uFFFD\uFFFDz"},  // an encoded surrogate
        {"a\xEF\xBF\xBFz", "a\uFFFDz"},              // U+FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOf(read(xmlOf(contactPacket({{1, c.value, "x"}}))))[0][1],
                  Variant(c.readBack));
    }
}

TEST(PacketXml, ValuesCopiedWholeAreWrittenAsEscapingWritesThem) {
    // Values copied whole are checked sixteen bytes at a time: put what must not be copied
    // as it is at every place of values of every length around those blocks.
    const std::string troubles[] = {"&", "\"", "\x01", "\xD0", "\x80", "\xC1\x81", "€", "Ж"};
    for (const std::string& trouble : troubles) {
        for (std::size_t size = 1; size <= 70; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string value;
                while (value.size() < size)
                    value += value.size() % 5 == 4 ? "Я" : "a";
                value = value.substr(0, at) + trouble + value.substr(at);
                std::string escaped(value.size() * table::kMaxEscapedBytesPerByte, '\0');
                escaped.resize(static_cast<std::size_t>(
                    table::writeAttributeValue(value, escaped.data()) - escaped.data()));
                std::string xml = xmlOf(contactPacket({{1, value, "x"}}));
                ASSERT_NE(xml.find("Name=\"" + escaped + "\""), std::string::npos)
                    << size << " " << at << " " << trouble;
            }
        }
    }
}

TEST(PacketXml, NumbersReadBackExactly) {
    const double doubles[] = {0.1,
                              1.0 / 3,
                              -0.0,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::infinity(),
                              123456789012345678.0};
    const std::int64_t integers[] = {std::numeric_limits<std::int64_t>::min(), -1, 0,
                                     std::numeric_limits<std::int64_t>::max()};
    std::vector<std::vector<Variant>> rows;
    for (std::size_t i = 0; i < std::size(doubles); ++i) {
        rows.push_back({doubles[i], integers[i % std::size(integers)]});
    }
    rows.push_back({std::numeric_limits<double>::quiet_NaN(), Variant()});
    DataPacket back = read(xmlOf(
        packetOf({{"F", TFieldType::ftFloat, 0, 0}, {"I", TFieldType::ftInteger, 0, 0}}, rows)));
    std::vector<std::vector<Variant>> values = rowsOf(back);
    for (std::size_t i = 0; i < std::size(doubles); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i][0].real()),
                  std::bit_cast<std::uint64_t>(doubles[i]))
            << doubles[i];
        EXPECT_EQ(values[i][1], rows[i][1]);
    }
    EXPECT_TRUE(std::isnan(values.back()[0].real()));
}

// A file of the example's fields with one row whose attributes are `attributes`.
std::string fileWithRow(const std::string& attributes) {
    std::string xml = xmlOf(contactPacket({}));
    return xml.replace(xml.find("</ROWDATA>"), 0, "<ROW " + attributes + "/>\n");
}

TEST(PacketXml, ReadsValuesTheWayXmlDefinesThem) {
    struct Case {
        std::string attributes;
        Variant name;
    } cases[] = {
        {"Name='single quotes'", "single quotes"},
        {"Name=\"&#x41;&#66;&lt;&gt;&amp;&quot;&apos;\"", "AB<>&\"'"},
        {"Name=\"line\nbreak\ttab\r\nend\"", "line break tab end"},  // normalised to blanks
        {"Name=\"keeps&#10;breaks&#9;made&#13;by references\"",
         "keeps\nbreaks\tmade\rby references"},
        {"Name=\"longer than its declared width of twenty\"",
         "longer than its declared width of twenty"},
        {"Name=\"\"", ""},
        {"Phone=\"no name\"", Variant()},
        {"Phone=\"first\" ID=\"5\" Name=\"any order\"", "any order"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOf(read(fileWithRow(c.attributes)))[0][1], c.name) << c.attributes;
    }
}

// A table of `rows` rows, long enough to be read in many pieces.
std::string manyRows(int rows) {
    std::vector<testing_support::ContactRow> contacts;
    for (int i = 0; i < rows; ++i) {
        contacts.push_back(
            {i + 1, "Name " + std::to_string(i) + (i % 7 ? "" : " & Иван"),
             i % 5 ? std::optional<std::string>("+7 " + std::to_string(i)) : std::nullopt});
    }
    return xmlOf(contactPacket(contacts));
}

TEST(PacketXml, ReadingInPiecesGivesWhatReadingTheWholeDocumentGives) {
    std::string xml = manyRows(3000);
    std::string commented = xml;
    // A comment across any cut hides a row; the reader must notice and still read it right.
    commented.replace(commented.find("<ROW ID=\"1500\""), 0,
                      "<!-- <ROW ID=\"0\" Name=\"hidden\"/>\n<ROW ID=\"-1\"/> -->\n");
    // After every row a comment that ends in "<ROW", so that a piece's end looked for from
    // anywhere in the rows falls at one that is not a row.
    std::string lured = xml;
    for (std::size_t at = lured.find("/>\n<ROW "); at != std::string::npos;
         at = lured.find("/>\n<ROW ", at + 60)) {
        lured.insert(at + 3, "<!-- a row follows: <ROW -->");
    }
    for (const std::string& file : {xml, commented, lured}) {
        std::string whole = xmlOf(read(file, {0, true}));
        for (std::size_t chunkBytes : {1, 97, 4096, 1 << 20}) {
            EXPECT_EQ(xmlOf(read(file, {chunkBytes, false})), whole) << chunkBytes;
        }
    }
    EXPECT_EQ(xmlOf(read(commented)), xml);
    EXPECT_EQ(xmlOf(read(lured)), xml);
}

// A read told of its progress pauses its scan every so many bytes: it reads the same packet,
// and the places it reports only move on, through the rows, to their end.
TEST(PacketXml, AReadThatReportsItsProgressReadsWhatOneWithoutItReads) {
    std::string xml = manyRows(3000);
    // A row the scanner refuses, read by the parser between the scans.
    xml.replace(xml.find("<ROW ID=\"1500\""), 0, "<ROW Name='Zed' ID='0'/>\n");
    const std::string whole = xmlOf(read(xml, {0, true}));
    for (std::size_t progressBytes : {1, 97, 4096, 1 << 20}) {
        std::vector<const char*> places;
        table::internal::PacketReadOptions options;
        options.progress = [&](const char* at) { places.push_back(at); };
        options.progressBytes = progressBytes;
        EXPECT_EQ(xmlOf(read(xml, options)), whole) << progressBytes;
        ASSERT_FALSE(places.empty()) << progressBytes;
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << progressBytes;
        EXPECT_EQ(places.back(), xml.data() + xml.rfind("</ROWDATA>")) << progressBytes;
        if (progressBytes == 4096) {
            EXPECT_GT(places.size(), xml.size() / 4096 / 2);
        }
    }
}

// The row scanner looks at values through windows of 64 bytes: values of every length up to
// past two windows, each with raw white space, a reference or a Cyrillic letter somewhere in
// it, read as the parser of the whole document reads them, wherever a window starts or ends.
TEST(PacketXml, ValuesOfEveryLengthReadAsTheWholeDocumentReadsThem) {
    const char* const marks[] = {"\t", "&amp;", "Ж", "\r\n", "\"", ""};
    std::string rows;
    for (int length = 0; length <= 150; ++length) {
        std::string name(static_cast<std::size_t>(length), 'a');
        const char* mark = marks[length % 6];
        const char quote = *mark == '"' ? '\'' : '"';
        name.insert(static_cast<std::size_t>(length * 7 % (length + 1)), mark);
        rows += "<ROW ID=\"" + std::to_string(length) + "\" Name=" + quote + name + quote +
                " Phone=\"" + std::string(static_cast<std::size_t>(length % 40), '7') + "\"/>\n";
    }
    std::string xml = xmlOf(contactPacket({}));
    xml.replace(xml.find("</ROWDATA>"), 0, rows);
    DataPacket whole = read(xml, {0, true});
    EXPECT_EQ(rowsOf(read(xml)), rowsOf(whole));
    // The last value: its tab read as a blank.
    EXPECT_EQ(rowsOf(whole)[150][1], Variant(std::string(150 * 7 % 151, 'a') + " " +
                                             std::string(150 - 150 * 7 % 151, 'a')));
}

TEST(PacketXml, BothReadingPathsReportTheSameProblemAtTheSamePlace) {
    const std::string xml = manyRows(3000);
    const std::string row = "<ROW ID=\"2500\"";
    std::string damaged[] = {xml, xml, xml, xml, xml, xml, xml};
    damaged[0].replace(damaged[0].find(row), row.size(), "<ROW ID=\"x2500\"");
    damaged[1].replace(damaged[1].find(row), row.size(), row + " Email=\"a@b\"");
    damaged[2].replace(damaged[2].find(row), row.size(), row + " Name=\"&nbsp;\"");
    damaged[3].resize(xml.find(row) + 20);
    // U+FEFF as text right after a row, where a piece read on its own would start with it.
    damaged[4].insert(xml.find(row) - 1, "\xEF\xBB\xBF");
    // A row state without the change log it belongs to; and a bad value early in the rows.
    damaged[5].replace(damaged[5].find(row), row.size(), row + " RowState=\"4\"");
    damaged[6].replace(damaged[6].find("<ROW ID=\"500\""), 13, "<ROW ID=\"5x0\"");
    for (const std::string& file : damaged) {
        std::string wholeError;
        try {
            read(file, {0, true});
        } catch (const table::EPacketError& e) {
            wholeError = e.what();
        }
        ASSERT_NE(wholeError, "");
        for (std::size_t chunkBytes : {1, 97, 4096}) {
            EXPECT_THROW(
                {
                    try {
                        read(file, {chunkBytes, false});
                    } catch (const table::EPacketError& e) {
                        EXPECT_EQ(e.what(), wholeError);
                        throw;
                    }
                },
                table::EPacketError);
        }
    }
}

TEST(PacketXml, WriterRefusesFieldsThatAFileCannotCarry) {
    struct Case {
        table::TFieldDefs fields;
        std::string message;
    } cases[] = {
        {{{"Phone number", TFieldType::ftString, 20, 0}},
         "Cannot write the table as a table file: the field name \"Phone number\" is not an XML "
         "name, so rows cannot store its values (a name starts with a letter or \"_\" and holds "
         "letters, digits, \"_\", \"-\" and \".\")"},
        {{{"A", TFieldType::ftInteger, 0, 0}, {"A", TFieldType::ftFloat, 0, 0}},
         "Cannot write the table as a table file: two fields are named \"A\""},
        {{{"Name", TFieldType::ftString, 0, 0}},
         "Cannot write the table as a table file: the string field \"Name\" has the width 0; it "
         "needs one of at least 1"},
    };
    for (const Case& c : cases) {
        std::string out;
        try {
            table::writePacketXml(packetOf(c.fields, {}).ref(), out);
            ADD_FAILURE() << c.message;
        } catch (const table::EPacketError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
