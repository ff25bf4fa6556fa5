#pragma once
// A contact table as people keep it, with a birthday, a flag, an amount and a note of about
// 40 bytes besides ID, Name and Phone, as another program writes it: one row a line, in the
// order the records were entered, their names as distinct as a real list's. The open
// benchmarks in one process and in fresh ones read the same bytes.

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "contact_data.h"
#include "distinct_names.h"
#include "store/base64_codec.h"

namespace bench_support {

// The XML of a typed table of `records` contacts.
inline std::string typedTableXml(long records) {
    static constexpr std::array<std::string_view, 8> kNotes = {
        "Позвонить после обеда",    "Birthday gift: a book",
        "Встреча в пятницу",        "Prefers e-mail to calls",
        "Старый номер не отвечает", "Met at the 2019 conference",
        "Код домофона 24К",         "Owes a coffee"};
    ContactGenerator generator;  // the phones, and the other values' randomness
    DistinctNameGenerator names;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<DATAPACKET Version=\"2.0\">\n<METADATA>\n<FIELDS>\n"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>\n"
        "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
        "<FIELD attrname=\"Phone\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
        "<FIELD attrname=\"Birthday\" fieldtype=\"date\"/>\n"
        "<FIELD attrname=\"Active\" fieldtype=\"boolean\"/>\n"
        "<FIELD attrname=\"Balance\" fieldtype=\"fixed\" WIDTH=\"12\" DECIMALS=\"2\"/>\n"
        "<FIELD attrname=\"Note\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>\n"
        "</FIELDS>\n<PARAMS/>\n</METADATA>\n<ROWDATA>\n";
    std::mt19937_64& random = generator.random();
    for (long i = 0; i < records; ++i) {
        char birthday[16], balance[32];
        std::snprintf(birthday, sizeof birthday, "%04d%02d%02d", 1940 + int(random() % 70),
                      1 + int(random() % 12), 1 + int(random() % 28));
        std::snprintf(balance, sizeof balance, "%s%lld.%02d", random() % 5 == 0 ? "-" : "",
                      static_cast<long long>(random() % 100000), int(random() % 100));
        std::string note(kNotes[random() % kNotes.size()]);
        std::string encoded(table::base64_codec::encodedSize(note.size()), '\0');
        table::base64_codec::encode(note, encoded.data());
        xml += "<ROW ID=\"" + std::to_string(i + 1) + "\" Name=\"" + names.name() + "\" Phone=\"" +
               generator.phone() + "\" Birthday=\"" + birthday + "\" Active=\"" +
               (random() % 2 == 0 ? "TRUE" : "FALSE") + "\" Balance=\"" + balance + "\" Note=\"" +
               encoded + "\"/>\n";
    }
    xml += "</ROWDATA>\n</DATAPACKET>\n";
    return xml;
}

}  // namespace bench_support
