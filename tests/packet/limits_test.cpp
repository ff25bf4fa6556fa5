// The limits docs/file-format.md names: a table at each limit opens whole, and one entry more
// is refused with a message that names the limit.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "expect_throw.h"
#include "packet/packet_xml.h"
#include "store/errors.h"

namespace {

constexpr long kLimit = 100'000;

// Stops inside the open <FIELDS>, and kRows starts by closing <METADATA>. Each builder below must
// therefore close <FIELDS> itself and add any <PARAMS> between the two.
const std::string kHead = "<?xml version=\"1.0\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
const std::string kName = "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>";
const std::string kRows = "</METADATA><ROWDATA><ROW Name=\"Anna\"/></ROWDATA></DATAPACKET>";

// entry(i) for each i from `from` up to `count`.
std::string repeated(long from, long count, const std::function<std::string(std::string)>& entry) {
    std::string xml;
    for (long i = from; i < count; ++i)
        xml += entry(std::to_string(i));
    return xml;
}

// The field Name counts as one, so the numbering starts at 1: fields(3) gives Name, F1 and F2.
std::string fields(long count) {
    return kHead + kName +
           repeated(1, count,
                    [](const std::string& i) {
                        return "<FIELD attrname=\"F" + i + "\" fieldtype=\"i4\"/>";
                    }) +
           "</FIELDS>" + kRows;
}

// AUTOINCVALUE belongs to the format and does not count towards the limit: at the limit
// otherParams holds exactly `count` entries besides it.
std::string otherParameters(long count) {
    return kHead + kName + "</FIELDS><PARAMS AUTOINCVALUE=\"2\"" +
           repeated(0, count, [](const std::string& i) { return " P" + i + "=\"\""; }) + "/>" +
           kRows;
}

// `count` attributes of names the format does not define, on the fields of a table in all:
// half on the first FIELD, the rest on the second one's <PARAM>.
std::string fieldAttributes(long count) {
    auto attributes = [](long from, long to) {
        return repeated(from, to, [](const std::string& i) { return " A" + i + "=\"\""; });
    };
    // The split shows that the limit is on the sum over the table. For 100001 the first field gets
    // 50000 and the <PARAM> of the second 50001, each far below the limit alone.
    return kHead + "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"" +
           attributes(0, count / 2) +
           "/><FIELD attrname=\"Note\" fieldtype=\"string\" WIDTH=\"20\"><PARAM" +
           attributes(count / 2, count) + "/></FIELD></FIELDS>" + kRows;
}

// `count` <PARAM> elements on the fields of a table in all, half on each of two.
std::string fieldParams(long count) {
    auto params = [](long n) {
        return repeated(0, n, [](const std::string&) { return std::string("<PARAM/>"); });
    };
    return kHead + "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\">" +
           params(count / 2) +
           "</FIELD><FIELD attrname=\"Note\" fieldtype=\"string\" WIDTH=\"20\">" +
           params(count - count / 2) + "</FIELD></FIELDS>" + kRows;
}

// Every entry ends with ";", the last one included, so the reader must not count an empty entry
// after it.
std::string indexParameter(long count) {
    return kHead + kName + "</FIELDS><PARAMS CONTACTS_INDEXDEFS=\"" +
           repeated(0, count, [](const std::string& i) { return "i" + i + " Name;"; }) + "\"/>" +
           kRows;
}

std::string indexElements(long count) {
    return kHead + kName + "</FIELDS><PARAMS>" +
           repeated(0, count,
                    [](const std::string& i) {
                        return "<INDEX name=\"i" + i + "\" fields=\"Name\"/>";
                    }) +
           "</PARAMS>" + kRows;
}

// Each shape is built twice by the same function, with 100000 and with 100001 entries, so the
// single extra entry is the only difference between the file that opens and the one refused.
TEST(TableLimits, ATableAtEachLimitOpensAndOneMoreIsRefused) {
    struct Case {
        const char* shape;
        std::function<std::string(long)> bytes;
        std::function<std::size_t(const table::DataPacket&)> count;
        const char* refusal;
    } cases[] = {
        {"fields", fields, [](const table::DataPacket& p) { return p.fields.size(); },
         "the table has more than 100000 fields, more than this program opens"},
        {"parameters", otherParameters,
         [](const table::DataPacket& p) { return p.params.otherParams.size(); },
         "the table has more than 100000 parameters of other programs, more than this program "
         "opens"},
        {"field attributes", fieldAttributes,
         [](const table::DataPacket& p) {
             // The 3 takes off attrname, fieldtype and WIDTH, which are kept in the same list as
             // the undefined attributes. At the limit the sum is 50000 + 50000.
             return p.fields[0].Declared.attributes.size() - 3 +
                    p.fields[1].Declared.params[0].size();
         },
         "the table's fields have more than 100000 attributes of other programs, more than this "
         "program opens"},
        {"field parameters", fieldParams,
         [](const table::DataPacket& p) {
             return p.fields[0].Declared.params.size() + p.fields[1].Declared.params.size();
         },
         "the table's fields have more than 100000 <PARAM> elements, more than this program "
         "opens"},
        {"index parameter", indexParameter,
         [](const table::DataPacket& p) { return p.params.indexDefs.size(); },
         "the table has more than 100000 index definitions, more than this program opens"},
        {"index elements", indexElements,
         [](const table::DataPacket& p) { return p.params.indexDefs.size(); },
         "the table has more than 100000 index definitions, more than this program opens"},
    };
    for (const Case& c : cases) {
        table::DataPacket packet = table::readPacketXml(c.bytes(kLimit), "at-limit.xml");
        EXPECT_EQ(c.count(packet), static_cast<std::size_t>(kLimit)) << c.shape;
        // The one row stands after the metadata, so finding it shows that reading went on to the
        // end of the file.
        EXPECT_EQ(packet.rows.liveCount(), 1u) << c.shape;
        try {
            table::readPacketXml(c.bytes(kLimit + 1), "over-limit.xml");
            ADD_FAILURE() << c.shape << " over the limit opened";
        } catch (const table::EPacketError& e) {
            const std::string message = e.what();
            // Drops the file name and place by cutting after the first ": ", so the name passed to
            // the reader must not contain one. If the message had no ": " at all, npos + 2 would
            // wrap round to 1 and the comparison would still fail.
            EXPECT_EQ(message.substr(message.find(": ") + 2), c.refusal) << c.shape;
        }
    }
}

// A metadata holding more elements than any table's limits leave is refused on its count,
// before the parser builds a node for each; below that count the table's own limits speak.
TEST(TableLimits, AMetadataOfTooManyElementsIsRefusedBeforeItIsParsed) {
    // Both counts are far above the 100000 <PARAM> elements a table may have, so the message tells
    // which check spoke first. With 999990 the few enclosing elements still leave the total below
    // 1000000, and the table's own limit answers; with 1000000 the total is passed and the count
    // of elements answers.
    const struct {
        long params;
        const char* refusal;
    } cases[] = {
        {999'990,
         "the table's fields have more than 100000 <PARAM> elements, more than this program "
         "opens"},
        {1'000'000,
         "the table's metadata has more than 1000000 elements, more than this program "
         "opens"},
    };
    for (const auto& c : cases) {
        try {
            table::readPacketXml(fieldParams(c.params), "many-elements.xml");
            ADD_FAILURE() << c.params << " <PARAM> elements opened";
        } catch (const table::EPacketError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.substr(message.find(": ") + 2), c.refusal) << c.params;
        }
    }
}

}  // namespace

// Elements after the root element make a second root, however many they are: past the
// metadata's limit, the refusal names the first of them, as it does for a few.
TEST(TableLimits, ElementsAfterTheRootAreASecondRootHoweverManyTheyAre) {
    const std::string table = kHead + kName + "</FIELDS>" + kRows;
    const std::string where = "Cannot read table file \"after-root.xml\" at line 2, column " +
                              std::to_string(table.size() - table.rfind('\n')) + ": ";
    for (long count : {3L, 1'500'000L}) {
        testing_support::expectThrowWithMessage<table::EPacketError>(
            [&] {
                table::readPacketXml(
                    table + repeated(0, count, [](const std::string&) { return "<x/>"; }),
                    "after-root.xml");
            },
            where + "the file has a second root element, <x>; a table file has one",
            std::to_string(count));
    }
    // A "<" that ends the text opens nothing to count.
    testing_support::expectThrowWithMessage<table::EPacketError>(
        [&] { table::readPacketXml(kHead + kName + "</FIELDS>\n<", "cut.xml"); },
        "Cannot read table file \"cut.xml\" at line 3, column 1: the XML is malformed: could "
        "not determine tag type; the file ends before its rows, so it is cut short");
}
