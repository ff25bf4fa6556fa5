#pragma once
// A table with a field of every kind, Anna's and Boris's records holding values and Vera's
// none, and the check of one kind's Locate cases over it: a key that finds a record makes it
// current, one that finds none leaves the current record where it was. Also the check of a
// kind's conversions of text set to a field of the sample of every type.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "contact_table_fixture.h"
#include "dataset/locate_options.h"
#include "expect_throw.h"
#include "file_test_support.h"
#include "store/errors.h"

namespace kind_testing {

// Anna 0, Boris 1, Vera 2; kNone: no record.
constexpr int kNone = -1;

const char* const kTypedRecords =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>\n"
    "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
    "<FIELD attrname=\"Born\" fieldtype=\"date\"/>\n"
    "<FIELD attrname=\"Met\" fieldtype=\"time\"/>\n"
    "<FIELD attrname=\"Seen\" fieldtype=\"dateTime\"/>\n"
    "<FIELD attrname=\"Active\" fieldtype=\"boolean\"/>\n"
    "<FIELD attrname=\"Balance\" fieldtype=\"fixed\" WIDTH=\"10\" DECIMALS=\"2\"/>\n"
    "<FIELD attrname=\"Rate\" fieldtype=\"fixedFMT\" WIDTH=\"8\" DECIMALS=\"4\"/>\n"
    "<FIELD attrname=\"Level\" fieldtype=\"i2\"/>\n"
    "<FIELD attrname=\"Weight\" fieldtype=\"r8\"/>\n"
    "<FIELD attrname=\"Salary\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>\n"
    "<FIELD attrname=\"Key\" fieldtype=\"string\" SUBTYPE=\"Guid\" WIDTH=\"38\"/>\n"
    "<FIELD attrname=\"Data\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>\n"
    "</FIELDS><PARAMS AUTOINCVALUE=\"4\"/></METADATA><ROWDATA>\n"
    "<ROW ID=\"1\" Name=\"Anna\" Born=\"19900315\" Met=\"09:05:00000\" "
    "Seen=\"20240101T23:59:59999\" Active=\"TRUE\" Balance=\"1234.50\" Rate=\"-0.0125\" "
    "Level=\"-32768\" Weight=\"61.5\" Salary=\"1500.75\" "
    "Key=\"{6F9619FF-8B86-D011-B42D-00C04FC964FF}\" Data=\"AAEC\"/>\n"
    "<ROW ID=\"2\" Name=\"Boris\" Born=\"20000229\" Met=\"18:30:15250\" "
    "Seen=\"19991231T00:00:00000\" Active=\"FALSE\" Balance=\"-0.05\" Rate=\"3\" Level=\"7\" "
    "Weight=\"80\" Salary=\"0\" Key=\"{00000000-0000-0000-0000-000000000001}\" "
    "Data=\"QUJD\"/>\n"
    "<ROW ID=\"3\" Name=\"Vera\"/>\n"
    "</ROWDATA></DATAPACKET>\n";

// Text set to a field converts to `value`, or is refused with `refusal`.
struct ConversionCase {
    const char* text;
    table::Variant value;
    const char* refusal = nullptr;
};

struct LocateCase {
    const char* field;
    table::Variant key;
    int row;
};

class KindTable : public testing_support::ContactTableTest {
protected:
    void open(const char* xml) {
        const std::string path = folder.path("kinds.xml");
        file_testing::writeBytes(path, xml);
        table.LoadFromFile(path);
    }

    // Each case with each of `optionSets`, starting from the record at `start`.
    void expectLocates(std::initializer_list<LocateCase> cases,
                       std::initializer_list<unsigned> optionSets = {0u, table::loCaseInsensitive |
                                                                             table::loPartialKey},
                       int start = 2) {
        for (const LocateCase& c : cases) {
            for (unsigned options : optionSets) {
                table.MoveTo(start);
                EXPECT_EQ(table.Locate(c.field, c.key, options), c.row != kNone)
                    << c.field << " " << c.key.toString() << " " << options;
                EXPECT_EQ(table.RecNo(), c.row == kNone ? start : c.row)
                    << c.field << " " << c.key.toString() << " " << options;
            }
        }
    }

    // Each case set to the field `name` of the sample of every type, in an edit that is then
    // cancelled; a refusal leaves the record in edit.
    void expectConversions(const char* name, std::initializer_list<ConversionCase> cases) {
        table.LoadFromFile(file_testing::dataFile("good/typed-contacts.xml"));
        for (const ConversionCase& c : cases) {
            table.Edit();
            table::TField& field = *table.Fields.FindField(name);
            if (c.refusal) {
                testing_support::expectThrowWithMessage<table::EConvertError>(
                    [&] { field.SetValue(c.text); }, c.refusal, name);
                EXPECT_EQ(table.State(), table::TDataSetState::dsEdit) << name;
            } else {
                field.SetValue(c.text);
                EXPECT_EQ(field.Value(), c.value) << name << " " << c.text;
            }
            table.Cancel();
        }
    }

    file_testing::TempFolder folder;
};

}  // namespace kind_testing
