#pragma once
// Table files of the shapes that no real table has but a hand-made file can: one part of the
// file grown to `count` entries while the rest stays small. The benchmarks open them to show
// that opening takes time and memory in proportion to the file whatever part grows.

#include <string>
#include <string_view>

namespace bench_support {

inline const char* const kShapeHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
inline const char* const kContactFields =
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
    "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Phone\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>";
inline const char* const kOneContact =
    "</METADATA><ROWDATA>\n<ROW ID=\"1\" Name=\"Anna\" Phone=\"+7 900\"/>\n"
    "</ROWDATA></DATAPACKET>\n";

// `count` parameters of names no program defines, which the table keeps and writes back.
inline std::string unknownParameters(long count) {
    std::string xml = std::string(kShapeHead) + kContactFields + "<PARAMS";
    for (long i = 0; i < count; ++i)
        xml += " P" + std::to_string(i) + "=\"1\"";
    return xml + "/>" + kOneContact;
}

// `count` index definitions on Name in this program's parameter.
inline std::string indexParameter(long count) {
    std::string xml = std::string(kShapeHead) + kContactFields + "<PARAMS CONTACTS_INDEXDEFS=\"";
    for (long i = 0; i < count; ++i)
        xml += (i > 0 ? ";i" : "i") + std::to_string(i) + " Name";
    return xml + "\"/>" + kOneContact;
}

// `count` index definitions on Name as the earlier layout's elements.
inline std::string indexElements(long count) {
    std::string xml = std::string(kShapeHead) + kContactFields + "<PARAMS>";
    for (long i = 0; i < count; ++i)
        xml += "<INDEX name=\"i" + std::to_string(i) + "\" fields=\"Name\"/>";
    return xml + "</PARAMS>" + kOneContact;
}

// `fields` string fields of the common layout, each with `attributes` attributes of names no
// program defines, which the table keeps and writes back.
inline std::string fieldAttributes(long fields, long attributes) {
    std::string xml = kShapeHead;
    for (long f = 0; f < fields; ++f) {
        xml += "<FIELD attrname=\"F" + std::to_string(f) + "\" fieldtype=\"string\" WIDTH=\"20\"";
        for (long i = 0; i < attributes; ++i)
            xml += " A" + std::to_string(i) + "=\"\"";
        xml += "/>";
    }
    return xml + "</FIELDS></METADATA><ROWDATA>\n<ROW F0=\"Anna\"/>\n</ROWDATA></DATAPACKET>\n";
}

// A string field with `count` children, each `child`.
inline std::string fieldChildren(long count, std::string_view child) {
    std::string xml =
        std::string(kShapeHead) + "<FIELD attrname=\"F0\" fieldtype=\"string\" WIDTH=\"20\">";
    for (long i = 0; i < count; ++i)
        xml += child;
    return xml +
           "</FIELD></FIELDS></METADATA><ROWDATA>\n<ROW F0=\"Anna\"/>\n</ROWDATA></DATAPACKET>\n";
}

// A string field with `count` <PARAM> children, each with an attribute when `named`.
inline std::string fieldParams(long count, bool named) {
    return fieldChildren(count, named ? "<PARAM a=\"\"/>" : "<PARAM/>");
}

// `count` whole-number fields and `rows` rows; with `values`, the first row gives each field a
// value, else it is all null like the others.
inline std::string manyFields(long count, bool values, long rows = 1) {
    std::string xml = kShapeHead, row = "<ROW";
    for (long i = 0; i < count; ++i) {
        const std::string name = "F" + std::to_string(i);
        xml += "<FIELD attrname=\"" + name + "\" fieldtype=\"i4\"/>";
        if (values)
            row += " " + name + "=\"" + std::to_string(i % 1000) + "\"";
    }
    xml += "</FIELDS></METADATA><ROWDATA>\n" + row + "/>\n";
    for (long i = 1; i < rows; ++i)
        xml += "<ROW/>\n";
    return xml + "</ROWDATA></DATAPACKET>\n";
}

}  // namespace bench_support
