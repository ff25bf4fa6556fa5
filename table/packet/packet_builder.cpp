/*
 * Turns the parsed elements of a table file into a DataPacket and refuses, with the offending
 * node's offset, what does not fit the format. readMetadata checks the document's outline and,
 * through readRoot, reads the fields, then the parameters and indexes that refer to them, and last
 * sizes the record store; it returns the element whose rows then come in through addRow or
 * addScannedRow. Both row paths meet in addRowAttributes, which stores values through storeValue.
 * Row numbers, checks for repeated values and row states all rest on slots_, which beginRow
 * extends before it returns. finish applies the change log and moves the packet out, so it must be
 * the last call.
 */
#include "packet_builder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "name_table.h"
#include "packet_format.h"
#include "store/kinds/bytes_kind.h"
#include "store/kinds/decimal_kind.h"
#include "store/kinds/float_kind.h"
#include "store/kinds/integer_kind.h"
#include "store/kinds/kind_table.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace table {
namespace pf = packet_format;
namespace {

// Records may not hold more cells than this many plus one per byte of the file, where a row
// counts kRowCells cells beside its fields' (its slot, its place in the order and what reading
// it takes) and each field takes kFieldCells from the allowance (what a field costs beside its
// cells). A cell takes 9 bytes, so the records and fields of a file of any shape need at most
// 9 times the file's size plus 18 MB, and a small file declaring many fields and many empty
// rows cannot exhaust memory. Files of real tables stay far below it: even a sparse row of
// seven fields holding only an ID and a name (`<ROW ID="123456" Name="Ivan Petrov"/>`) counts
// one cell per three bytes.
constexpr std::size_t kMinCellLimit = std::size_t{1} << 21;
constexpr std::size_t kRowCells = 6;
constexpr std::size_t kFieldCells = 48;
constexpr std::size_t kFileBytesPerCell = 1;
constexpr std::size_t kCellBytes = 9;

// The most fields and index definitions a table may have, the most parameters of names the
// format does not define, and the most attributes of such names and <PARAM> elements its
// fields may have in all, far beyond any real table's, so that what each costs in memory
// beside its few bytes in the file stays within a fixed amount whatever the file
// (docs/file-format.md, "Limits").
constexpr std::size_t kMostFields = 100'000;
constexpr std::size_t kMostIndexes = 100'000;
constexpr std::size_t kMostOtherAttributes = 100'000;
constexpr std::size_t kMostFieldParams = 100'000;

// The message for `holder` ("the table has") having more than `most` of `what`.
std::string overLimit(std::size_t most, const char* what, const char* holder = "the table has") {
    return std::string(holder) + " more than " + std::to_string(most) + " " + what +
           ", more than this program opens";
}

// The same as `a == b`, without first measuring `b`: names are short, and a call to the C
// library would cost more than comparing them.
bool isSameName(std::string_view a, const char* b) {
    // The terminator of `b` differs from every other character, so the loop stops there when `b`
    // is the shorter of the two.
    for (char c : a) {
        if (*b++ != c)
            return false;
    }
    // When `a` runs out first, `b` must end here too: "ab" against "abc" gets through the loop and
    // fails on this line.
    return *b == '\0';
}

// The type is compared as well because in pugixml processing instructions and declarations also
// have names. A null node has a type of its own, so it matches no name.
bool isNamed(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Takes the quoted form for its treatment of odd characters, then swaps the quote at either end
// for an angle bracket. This relies on quoteForMessage adding exactly one byte on each side.
std::string elementName(std::string_view name) {
    std::string quoted = quoteForMessage(name);
    return "<" + quoted.substr(1, quoted.size() - 2) + ">";
}
std::string elementName(pugi::xml_node node) {
    return elementName(node.name());
}

std::string describe(pugi::xml_node node) {
    switch (node.type()) {
        case pugi::node_element:
            return "the element " + elementName(node);
        case pugi::node_pcdata:
        case pugi::node_cdata:
            return "text";
        case pugi::node_doctype:
            return "a document type declaration";
        default:
            return "markup";
    }
}

// Every status but ok gives nullopt, so callers cannot tell one kind of bad number from another
// and word their messages to fit them all.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::int64_t value = 0;
    if (parseInt64(text, value) != NumberStatus::ok)
        return std::nullopt;
    return value;
}

// Where an element keeps its attributes of names the format does not define there, how many
// the elements that share their limit with it have kept, and what a refusal of too many calls
// them: `holder` ("the table has") more than ... `what`.
struct OtherAttributes {
    std::vector<NamedValue>& kept;  // in file order
    // A reference, so that the count runs on across elements: readField and readFieldParams both
    // pass fieldOtherAttributes_ and so share one limit, while readParams passes a count of its
    // own.
    std::size_t& held;
    const char* holder;
    const char* what;
    // Whether `kept` takes the element's own attributes too, among the others in file order.
    bool withOwn = false;
};

// The values of an element's attributes, each of which must be one of `names` and appear
// at most once, with their references resolved. Attributes of other names fail, or, when
// `others` is given, are kept there.
template <std::size_t N>
class Attributes {
public:
    // All reading and checking happens in the constructor, so building an object and dropping it
    // at once is enough to check an element that may have no attributes. `names` is held by
    // reference and must outlive the object; the arrays passed here are constants of the
    // namespace.
    Attributes(const PacketSource& source, pugi::xml_node element, std::size_t offset,
               const std::array<const char*, N>& names, const OtherAttributes* others = nullptr)
        : source_(source), element_(element), offset_(offset), names_(names) {
        // The names kept in `others`, so that a second one is found in constant time; each
        // name's slot is asked for one attribute before it is filled.
        NameTable otherNames;
        if (others)
            reserveFor(element, *others, otherNames);
        std::string resolved;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            if (pugi::xml_attribute next = a.next_attribute())
                otherNames.prefetch(next.name());
            // After this search `i` is the attribute's place in `names`, or N for a name that is
            // not among them; each test below rests on that.
            std::size_t i = 0;
            while (i < N && std::strcmp(a.name(), names[i]) != 0)
                ++i;
            if (i == N && !others) {
                fail(elementName(element_) + " has the attribute " + quoteForMessage(a.name()) +
                     ", which the format does not define there");
            }
            // Tested before the name is inserted or counted, so `held` never passes the limit.
            // `others` cannot be null here, since the check above has failed in that case.
            if (i == N && others->held == kMostOtherAttributes)
                fail(overLimit(kMostOtherAttributes, others->what, others->holder));
            // Names the format defines are looked up in values_, the others in otherNames, where
            // one insert both tests for the name and records it. The insert runs only for
            // undefined names, so the table never holds a defined one.
            bool twice = i < N ? values_[i].has_value() : !otherNames.insert(a.name()).second;
            if (twice)
                fail(elementName(element_) + " has the attribute " + a.name() + " twice");
            // An attribute the format defines does not count towards the limit, even when withOwn
            // keeps it in `kept`.
            if (i == N)
                ++others->held;
            std::string problem = resolveReferences(a.value(), resolved);
            if (!problem.empty())
                fail("the attribute " + std::string(a.name()) + " holds " + problem);
            // Copied here and moved only below, because with withOwn the same value goes to both
            // places.
            if (i < N)
                values_[i] = resolved;
            if (others && (i == N || others->withOwn))
                others->kept.emplace_back(a.name(), std::move(resolved));
        }
    }

    // Tells an absent attribute (nullopt) from an empty one (an empty string). REQUIRES: i < N.
    const std::optional<std::string>& operator[](std::size_t i) const { return values_[i]; }

    // Fails only when the attribute is absent. An empty value passes, so callers that cannot use
    // one check for it themselves, as addIndex does for an index's name.
    const std::string& required(std::size_t i) const {
        if (!values_[i])
            fail(elementName(element_) + " has no " + names_[i] + " attribute");
        return *values_[i];
    }

    // An absent attribute counts as false; a present one must be one of the two words, in upper or
    // lower case.
    bool flag(std::size_t i) const {
        if (!values_[i] || equalsIgnoringAsciiCase(*values_[i], pf::kFalse))
            return false;
        if (equalsIgnoringAsciiCase(*values_[i], pf::kTrue))
            return true;
        fail("the attribute " + std::string(names_[i]) + " of " + elementName(element_) + " is " +
             quoteForMessage(*values_[i]) + "; it must be true or false");
    }

    // Reports the element's place, not the attribute's. Code after a failed check relies on this
    // never returning: it goes on to dereference optionals and iterators that the check has just
    // found unusable.
    [[noreturn]] void fail(const std::string& what) const { source_.fail(offset_, what); }

private:
    // Makes room in `others` and `names` for the element's attributes, as far as they may go.
    static void reserveFor(pugi::xml_node element, const OtherAttributes& others,
                           NameTable& names) {
        std::size_t count = 0;
        // The attributes worth counting: those still allowed, the element's own N, and one more
        // that will trip the limit. With 99,995 held and N = 9 that is 5 + 9 + 1 = 15, so an
        // element with a million attributes is counted, and reserved for, only as far as 15.
        const std::size_t most = kMostOtherAttributes - others.held + N + 1;
        for (pugi::xml_attribute a = element.first_attribute(); a && count < most;
             a = a.next_attribute()) {
            ++count;
        }
        // An element with no more attributes than it defines is spared the table's memory.
        if (count > N)
            names.reserve(count);
        others.kept.reserve(others.kept.size() + count);
    }

    const PacketSource& source_;
    pugi::xml_node element_;
    std::size_t offset_;
    const std::array<const char*, N>& names_;
    // One value for each entry of names_, at the same index.
    std::array<std::optional<std::string>, N> values_;
};

constexpr std::array<const char*, 1> kRootAttributes = {pf::kVersionAttribute};
constexpr std::array<const char*, 0> kNoAttributes = {};
// The values index kFieldAttributes and so must stay in the order of that array; an entry added to
// one needs its counterpart at the same place in the other.
enum FieldAttribute {
    kName,
    kType,
    kWidth,
    kEarlierWidth,
    kReadOnly,
    kRequired,
    kSubtype,
    kDecimals,
    kRealName
};
constexpr std::array<const char*, 9> kFieldAttributes = {
    pf::kAttrName, pf::kFieldType, pf::kWidth,    pf::kEarlierWidth, pf::kReadOnlyField,
    pf::kRequired, pf::kSubtype,   pf::kDecimals, pf::kFieldName};
// The values index kParamsAttributes, so the two must keep the same order.
enum ParamsAttribute { kNext, kNoInserts, kNoEdits, kNoDeletes, kReadOnlyTable, kLog, kIndexes };
constexpr std::array<const char*, 7> kParamsAttributes = {
    pf::kAutoIncValue,  pf::kDisableInserts, pf::kDisableEdits, pf::kDisableDeletes,
    pf::kReadOnlyTable, pf::kChangeLog,      pf::kIndexDefs};
// readParams reads these by plain number: 0 is the name, 1 the field and 2 the options, so the
// order matters here as well.
constexpr std::array<const char*, 3> kIndexAttributes = {pf::kIndexName, pf::kIndexFields,
                                                         pf::kIndexOptions};

// Text for the refusal of an unknown type and nothing more. What is accepted is decided by
// fileCodes(), so a type added there has to be added here for the message to stay true.
const char* const kHeldTypes =
    "i1, i2, i4, i8, ui1, ui2, ui4, r8, string, string.uni, boolean, date, time, dateTime, "
    "SQLdateTime, fixed, fixedFMT and bin.hex, and the earlier layout's integer, autoinc and "
    "float";

}  // namespace

std::size_t NodeOffsets::operator()(pugi::xml_node node) const {
    // pugixml gives a negative offset when it has none to offer; the start of the text then stands
    // in for it.
    std::ptrdiff_t debug = node.offset_debug();
    std::size_t offset = debug < 0 ? 0 : static_cast<std::size_t>(debug);
    // For an element pugixml points at the name, one character past its "<". In `<A><B/></A>` the
    // name B is at 4 and the element starts at 3. The test for 0 keeps the unsigned offset from
    // wrapping round.
    if (node.type() == pugi::node_element && offset > 0)
        --offset;
    return at(offset);
}

// maxCells_ counts cells while largestRecords is in bytes; checkCells holds a table to both. A
// file of 1,048,576 bytes starts with 1,048,576 + 2,097,152 = 3,145,728 cells, from which readRoot
// then takes the fields' share.
PacketBuilder::PacketBuilder(const PacketSource& source, std::size_t largestRecords)
    : source_(source),
      maxCells_(source.text().size() / kFileBytesPerCell + kMinCellLimit),
      maxCellBytes_(largestRecords) {}

// Calls f(child) for each child element of `parent`, failing on text or other markup.
template <class F>
static void forEachElement(const PacketSource& source, pugi::xml_node parent,
                           const NodeOffsets& offsets, F&& f) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Children are checked as the walk reaches them, so `f` has already run for the elements
        // before a misplaced node. A null `parent` has no children, and `f` is then not called.
        if (child.type() != pugi::node_element) {
            source.fail(offsets(child), describe(child) + " inside " + elementName(parent) +
                                            ", where only elements may stand");
        }
        f(child);
    }
}

// The child elements of `parent` called `first` and `second`, null when absent; any other
// child, or a second one of either, fails.
static std::pair<pugi::xml_node, pugi::xml_node> childPair(const PacketSource& source,
                                                           pugi::xml_node parent,
                                                           const NodeOffsets& offsets,
                                                           const char* first, const char* second) {
    std::pair<pugi::xml_node, pugi::xml_node> children;
    forEachElement(source, parent, offsets, [&](pugi::xml_node child) {
        bool isFirst = isNamed(child, first);
        // Past this check a child that is not `first` must be `second`, which the choice of slot
        // below relies on. The two may stand in either order in the file.
        if (!isFirst && !isNamed(child, second)) {
            source.fail(offsets(child),
                        elementName(child) + " does not belong in " + elementName(parent));
        }
        pugi::xml_node& slot = isFirst ? children.first : children.second;
        if (slot) {
            source.fail(offsets(child),
                        elementName(parent) + " has a second " + elementName(child));
        }
        slot = child;
    });
    return children;
}

pugi::xml_node PacketBuilder::readMetadata(const pugi::xml_document& document,
                                           const NodeOffsets& offsets) {
    pugi::xml_node root = document.find_child(
        [](pugi::xml_node child) { return child.type() == pugi::node_element; });
    // There is no node to point at, so this problem carries no offset, unlike those that go
    // through source_.fail.
    if (!root) {
        throw PacketProblem{"the file holds no XML element, so it is not a table file",
                            std::nullopt};
    }
    // `root` is the first element, so any other element is a second one. Every other kind of node
    // fails too, which means the parse must leave the XML declaration and comments out of the tree
    // for an ordinary file to pass.
    for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_doctype) {
            source_.fail(offsets(child),
                         "the file holds a document type declaration "
                         "(<!DOCTYPE ...>), which table files may not have");
        }
        if (child.type() != pugi::node_element) {
            source_.fail(offsets(child), "the file holds text outside its root element");
        }
        if (child != root) {
            source_.fail(offsets(child), "the file has a second root element, " +
                                             elementName(child) + "; a table file has one");
        }
    }
    if (!isNamed(root, pf::kDataPacket)) {
        source_.fail(offsets(root), "the root element is " + elementName(root) + ", not " +
                                        elementName(pf::kDataPacket) +
                                        ", so this is not a table file");
    }
    readRoot(root, offsets);
    // May be null, as readRoot does not demand the element. A null node has no attributes and so
    // passes the check below, and the caller gets a null node, which has no rows to walk.
    pugi::xml_node rowData = root.child(pf::kRowData);
    Attributes(source_, rowData, offsets(rowData), kNoAttributes);
    return rowData;
}

void PacketBuilder::readRoot(pugi::xml_node root, const NodeOffsets& offsets) {
    Attributes attributes(source_, root, offsets(root), kRootAttributes);
    const std::string& version = attributes.required(0);
    // Compared before any child element is looked at, so a file of another version is refused for
    // its version and not for some element that version may allow.
    if (version != pf::kVersion) {
        attributes.fail("the file has the format version " + quoteForMessage(version) +
                        "; this program reads version " + pf::kVersion);
    }
    auto [metadata, rowData] = childPair(source_, root, offsets, pf::kMetadata, pf::kRowData);
    if (!metadata) {
        attributes.fail("<DATAPACKET> has no <METADATA>, so the file does not say its fields");
    }

    Attributes(source_, metadata, offsets(metadata), kNoAttributes);
    auto [fields, params] = childPair(source_, metadata, offsets, pf::kFields, pf::kParams);
    if (!fields)
        source_.fail(offsets(metadata), "<METADATA> has no <FIELDS>, the field list");
    // Must come before readParams: addIndex checks each index's field against the name tables that
    // readFields hands to checkFieldList.
    readFields(fields, offsets);
    std::size_t fieldCount = packet_.fields.size();
    if (params)
        readParams(params, offsets);

    // The store gets its column count and types here, before the first row is added, because
    // storeValue appends to columns by field number.
    packet_.rows = RecordStore(fieldCount);
    for (std::size_t f = 0; f < fieldCount; ++f) {
        const TFieldDef& def = packet_.fields[f];
        packet_.rows.setColumnType(f, valueType(def.DataType), def.Decimals);
    }
    // 0 stands for "in no row yet". It cannot be mistaken for a row, since a row's number is the
    // size of slots_ after its own slot was added, so the first row is 1.
    rowLastSeen_.assign(fieldCount, 0);
    // The min keeps the unsigned subtraction from wrapping. 100,000 fields take 4,800,000 cells,
    // more than the 2,097,152 and a little that a small file is given, so nothing is left and its
    // first row is refused.
    maxCells_ -= std::min(maxCells_, fieldCount * kFieldCells);
    const std::size_t rowCells = fieldCount + kRowCells;
    // The most rows that pass checkCells, worked out once so that beginRow needs a single
    // comparison per row. With seven fields a row counts 7 + 6 = 13 cells; a file of 1,048,576
    // bytes has 3,145,728 - 7 * 48 = 3,145,392 cells left, enough for 241,953 rows if the byte
    // limit allows as many.
    maxRows_ = std::min(maxCells_ / rowCells, maxCellBytes_ / kCellBytes / rowCells);
}

void PacketBuilder::readFields(pugi::xml_node fields, const NodeOffsets& offsets) {
    Attributes(source_, fields, offsets(fields), kNoAttributes);
    // Runs parallel to packet_.fields: checkFieldList names a faulty field by its number, and this
    // turns the number back into a place in the file.
    std::vector<std::size_t> fieldOffsets;
    const auto elements =
        static_cast<std::size_t>(std::distance(fields.children().begin(), fields.children().end()));
    // Capped, so that a file with millions of children reserves no more than the limit; the walk
    // below refuses the one that goes beyond it.
    packet_.fields.reserve(std::min(elements, kMostFields));
    rules_.reserve(std::min(elements, kMostFields));
    fieldOffsets.reserve(std::min(elements, kMostFields));
    forEachElement(source_, fields, offsets, [&](pugi::xml_node child) {
        std::size_t offset = offsets(child);
        if (!isNamed(child, pf::kField)) {
            source_.fail(offset, elementName(child) + " does not belong in <FIELDS>");
        }
        if (packet_.fields.size() == kMostFields)
            source_.fail(offset, overLimit(kMostFields, "fields"));
        // readFieldParams works on the last field of packet_.fields, which is the one readField
        // has just added, so the two calls belong together in this order.
        readField(child, offset);
        readFieldParams(child, offsets);
        fieldOffsets.push_back(offset);
    });
    if (packet_.fields.empty())
        source_.fail(offsets(fields), "<FIELDS> lists no field");
    // Rules that concern the list as a whole wait until it is complete. fieldNames_ and
    // fieldAttributes_ are handed over here, and addIndex and fieldIndex look names up in them, so
    // neither may run before this call.
    pf::DefinitionProblem problem =
        pf::checkFieldList(packet_.fields, fieldNames_, fieldAttributes_);
    if (!problem.what.empty())
        source_.fail(fieldOffsets[problem.field], problem.what);
}

void PacketBuilder::readField(pugi::xml_node field, std::size_t offset) {
    // Collects every attribute of the element in file order, those the format defines included, as
    // withOwn is true below. That is what allows the declaration to be written back as it was.
    std::vector<NamedValue> declared;
    const OtherAttributes others{declared, fieldOtherAttributes_, "the table's fields have",
                                 "attributes of other programs", true};
    Attributes attributes(source_, field, offset, kFieldAttributes, &others);
    TFieldDef def;
    const std::string& attrName = attributes.required(kName);
    def.Name = attributes[kRealName] ? *attributes[kRealName] : attrName;
    if (attributes[kRealName] && def.Name.empty())
        attributes.fail("the field " + quoteForMessage(attrName) + " has an empty fieldname");
    // AttrName is set only where it differs from the name. With the attribute name Full_Name and
    // the real name "Full Name" both are kept; without a real name, Name alone is set.
    if (def.Name != attrName)
        def.AttrName = attrName;
    const std::string name = quoteForMessage(def.Name);
    const std::string& type = attributes.required(kType);
    // Tested ahead of the search for known types, so that a nested table gets a message of its own
    // instead of the one for an unknown type.
    if (type == pf::kNestedType) {
        attributes.fail("the field " + name +
                        " is a nested table, and nested tables are not supported");
    }
    const std::span<const FileCode> codes = fileCodes();
    auto code =
        std::find_if(codes.begin(), codes.end(), [&](const FileCode& c) { return type == c.code; });
    if (code == codes.end()) {
        attributes.fail("the field " + name + " has the type " + quoteForMessage(type) +
                        ", which this program does not hold (it holds " + kHeldTypes + ")");
    }
    // The file's type code gives the first answer, and a SUBTYPE may then refine it. The kind is
    // looked up only afterwards, because it must belong to the final type.
    def.DataType = code->type;
    if (const std::optional<std::string>& subtype = attributes[kSubtype])
        def.DataType = subtypeField(attributes, *code, *subtype, name);
    const FieldKind& kind = fieldKind(def.DataType);
    // The limits come from the file's type code, not from the kind, so fields of one kind can
    // differ in the range they accept.
    if (kind.declares == Declares::range) {
        def.MinValue = code->min;
        def.MaxValue = code->max;
    }
    const std::optional<std::string>& common = attributes[kWidth];
    const std::optional<std::string>& earlier = attributes[kEarlierWidth];
    if (common && earlier)
        attributes.fail("the field " + name + " has two widths, WIDTH and width");
    const std::optional<std::string>& width = common ? common : earlier;
    if (kind.declares == Declares::characters) {
        const std::int64_t perCharacter = code->widthBytesPerCharacter;
        // The width in the file counts bytes and Size counts characters. At two bytes per
        // character a width of 40 gives Size 20, and 41 is refused as half a character. The
        // product is formed in 64 bits, and a width within it divides down to a value that fits an
        // int.
        const std::int64_t most = std::int64_t{INT_MAX} * perCharacter;
        std::optional<std::int64_t> size = width ? parseInteger(*width) : std::nullopt;
        if (!size || *size < 0 || *size > most || *size % perCharacter != 0) {
            attributes.fail(
                "the string field " + name + " needs a width that is a whole number from 1 to " +
                std::to_string(most) + (perCharacter > 1 ? ", two bytes per character" : ""));
        }
        def.Size = static_cast<int>(*size / perCharacter);
    } else if (kind.declares == Declares::digits) {
        readDecimalDigits(attributes, width, attributes[kDecimals], name, def);
    } else if (width) {
        attributes.fail("the field " + name + " has a width, which only string and " +
                        "fixed-point fields have");
    }
    // Separate from the chain above, because a string field with a valid width has passed that
    // chain and must still be refused for its DECIMALS.
    if (attributes[kDecimals] && kind.declares != Declares::digits) {
        attributes.fail("the field " + name + " has DECIMALS, which only fixed-point fields " +
                        "have");
    }
    if (attributes.flag(kReadOnly))
        def.Attributes |= faReadonly;
    if (attributes.flag(kRequired))
        def.Attributes |= faRequired;
    // The common layout's declaration is written back as it was; the earlier layout's is
    // written anew, in the common one.
    if (code->common && !earlier)
        def.Declared.attributes = std::move(declared);
    // One rule per field, at the field's own index: storeValue finds by it how to parse a value
    // without touching the field's definition. It is built once `def` has its range and size and
    // before `def` is moved away.
    rules_.push_back({kind.kind, {def.MinValue, def.MaxValue, def.Size, def.Decimals}});
    packet_.fields.push_back(std::move(def));
}

// Returns the type that `subtype` makes of `code`, or fails with a list of what that code accepts.
// `name` comes already quoted for the message.
template <class FieldAttributes>
TFieldType PacketBuilder::subtypeField(const FieldAttributes& attributes, const FileCode& code,
                                       const std::string& subtype, const std::string& name) const {
    // An autoinc is recognised here and not through subtypeCodes(), and only on a common-layout
    // code whose type is ftInteger.
    if (code.common && code.type == TFieldType::ftInteger &&
        subtype == integer_kind::kAutoincSubtype)
        return TFieldType::ftAutoInc;
    for (const SubtypeCode& known : subtypeCodes()) {
        if (subtype == known.subtype && std::strcmp(code.code, known.code) == 0)
            return known.type;
    }
    // Only the failure gets this far. The loop gathers the subtypes known for this type code,
    // joined by "and"; an empty result makes the message say that the type takes none.
    std::string held;
    for (const SubtypeCode& known : subtypeCodes()) {
        if (std::strcmp(code.code, known.code) == 0)
            held += std::string(held.empty() ? "" : " and ") + known.subtype;
    }
    if (code.common && code.type == TFieldType::ftInteger)
        held = integer_kind::kAutoincSubtype;
    attributes.fail("the field " + name + " of the type " + quoteForMessage(code.code) +
                    " has the SUBTYPE " + quoteForMessage(subtype) +
                    ", which this program does not hold" +
                    (held.empty() ? std::string(" (it holds no SUBTYPE on this type)")
                                  : " (it holds " + held + " on this type)"));
}

template <class FieldAttributes>
void PacketBuilder::readDecimalDigits(const FieldAttributes& attributes,
                                      const std::optional<std::string>& width,
                                      const std::optional<std::string>& decimals,
                                      const std::string& name, TFieldDef& def) const {
    // -1 for an absent or malformed number.
    const std::int64_t digits = width ? parseInteger(*width).value_or(-1) : -1;
    const std::int64_t after = decimals ? parseInteger(*decimals).value_or(-1) : -1;
    const std::string problem = decimal_kind::checkDigits(digits, after, name);
    if (!problem.empty())
        attributes.fail(problem);
    // The casts to int rely on checkDigits having refused numbers out of range, the -1 for an
    // absent or malformed one among them.
    def.Size = static_cast<int>(digits);
    def.Decimals = static_cast<int>(after);
}

void PacketBuilder::readFieldParams(pugi::xml_node field, const NodeOffsets& offsets) {
    // The reference points into the vector of fields and stays valid because nothing in this
    // method adds a field.
    TFieldDef& def = packet_.fields.back();
    // Quoted only for a message: a field's <PARAM> children are read without it.
    auto name = [&] { return quoteForMessage(def.Name); };
    for (pugi::xml_node child = field.first_child(); child; child = child.next_sibling()) {
        if (isNamed(child, pf::kFields)) {
            source_.fail(offsets(child), "the field " + name() +
                                             " is a nested table, and nested tables are not "
                                             "supported");
        }
        // A <PARAM> with anything inside it is refused by the same test as a wrong element, and
        // the message then names the <PARAM> itself.
        if (!isNamed(child, pf::kFieldParam) || child.first_child()) {
            source_.fail(offsets(child), "the field " + name() + " holds " + describe(child) +
                                             "; a field holds only empty <PARAM> elements");
        }
        if (fieldParams_ == kMostFieldParams) {
            source_.fail(offsets(child), overLimit(kMostFieldParams, "<PARAM> elements",
                                                   "the table's fields have"));
        }
        ++fieldParams_;
        std::vector<NamedValue> attributes;
        const OtherAttributes others{attributes, fieldOtherAttributes_, "the table's fields have",
                                     "attributes of other programs"};
        // With no defined names every attribute goes to `attributes`. They count towards the same
        // total as the unknown attributes readField keeps, so the limit covers both together.
        Attributes(source_, child, offsets(child), kNoAttributes, &others);
        // An element without attributes still adds an empty list, so the number and order of the
        // <PARAM> elements are preserved.
        def.Declared.params.push_back(std::move(attributes));
    }
}

void PacketBuilder::readParams(pugi::xml_node params, const NodeOffsets& offsets) {
    const std::size_t offset = offsets(params);
    PacketParams& out = packet_.params;
    // A local count is enough, since <METADATA> can hold only one <PARAMS>, so no other element
    // shares this limit.
    std::size_t held = 0;
    const OtherAttributes others{out.otherParams, held, "the table has",
                                 "parameters of other programs"};
    Attributes attributes(source_, params, offset, kParamsAttributes, &others);
    if (const std::optional<std::string>& next = attributes[kNext]) {
        out.autoIncValue = parseInteger(*next);
        if (!out.autoIncValue) {
            attributes.fail(std::string("the parameter ") + pf::kAutoIncValue + " is " +
                            quoteForMessage(*next) + ", not a whole number");
        }
    }
    out.disableInserts = attributes.flag(kNoInserts);
    out.disableEdits = attributes.flag(kNoEdits);
    out.disableDeletes = attributes.flag(kNoDeletes);
    out.readOnly = attributes.flag(kReadOnlyTable);
    // Definitions may come from this attribute, from child elements or from both. All go through
    // addIndex into one list, so a name used in the attribute cannot be used again by an element.
    if (attributes[kIndexes])
        readIndexParameter(*attributes[kIndexes], offset);
    const auto elements =
        static_cast<std::size_t>(std::distance(params.children().begin(), params.children().end()));
    reserveIndexes(elements);
    forEachElement(source_, params, offsets, [&](pugi::xml_node child) {
        std::size_t at = offsets(child);
        if (!isNamed(child, pf::kIndex)) {
            source_.fail(at, elementName(child) + " does not belong in <PARAMS>");
        }
        Attributes index(source_, child, at, kIndexAttributes);
        // The next index's slot, by its name as written: right unless the name holds a
        // reference.
        if (pugi::xml_node next = child.next_sibling())
            indexNames_.prefetch(next.attribute(pf::kIndexName).value());
        addIndex({index.required(0), index.required(1), 0},
                 index[2] ? std::string_view(*index[2]) : std::string_view(), at);
    });
    // The log is only split into numbers here. Whether its entries fit the rows can be told only
    // when the rows have been read, so that check waits for finish.
    if (attributes[kLog])
        readChangeLog(*attributes[kLog], offset);
}

void PacketBuilder::reserveIndexes(std::size_t more) {
    // `more` comes on top of the definitions already held: 3 from the attribute and 5 elements
    // reserve 8. The cap bounds only the memory reserved; addIndex enforces the limit itself.
    const std::size_t count = std::min(packet_.params.indexDefs.size() + more, kMostIndexes);
    indexNames_.reserve(count);
    packet_.params.indexDefs.reserve(count);
}

// Entries are parted by semicolons, and each is a name, a field and option words parted by spaces.
// "ByName Name unique;ById ID" gives ByName on Name with the words " unique", then ById on ID with
// none.
void PacketBuilder::readIndexParameter(std::string_view list, std::size_t offset) {
    reserveIndexes(static_cast<std::size_t>(std::count(list.begin(), list.end(), ';')) + 1);
    while (!list.empty()) {
        std::size_t end = std::min(list.find(';'), list.size());
        std::string_view entry = trimXmlSpace(list.substr(0, end));
        // Steps over the semicolon too; the min is for the last entry, which has none. One
        // semicolon at the very end therefore leaves the list empty and is accepted, while an
        // empty entry between two semicolons fails below.
        list.remove_prefix(std::min(end + 1, list.size()));
        std::size_t nameEnd = std::min(entry.find(' '), entry.size());
        std::string_view rest = trimXmlSpace(entry.substr(nameEnd));
        std::size_t fieldEnd = std::min(rest.find(' '), rest.size());
        if (entry.empty() || rest.empty()) {
            source_.fail(offset, std::string("the parameter ") + pf::kIndexDefs + " holds " +
                                     quoteForMessage(entry) +
                                     ", not an index name, its field and its options");
        }
        addIndex({std::string(entry.substr(0, nameEnd)), std::string(rest.substr(0, fieldEnd)), 0},
                 rest.substr(fieldEnd), offset);
    }
}

void PacketBuilder::addIndex(TIndexDef def, std::string_view words, std::size_t offset) {
    auto fail = [&](const std::string& what) { source_.fail(offset, what); };
    if (packet_.params.indexDefs.size() == kMostIndexes)
        fail(overLimit(kMostIndexes, "index definitions"));
    if (def.Name.empty())
        fail("an index has an empty name");
    // By its attribute name, or else by its real name, as the dataset finds an index's field.
    if (!fieldAttributes_.contains(def.Fields) && !fieldNames_.contains(def.Fields)) {
        fail("the index " + quoteForMessage(def.Name) + " is on the field " +
             quoteForMessage(def.Fields) + ", which the table does not have");
    }
    // One insert both tests the name and records it. It covers every definition added so far,
    // which the check of a single definition further down cannot do.
    if (!indexNames_.insert(def.Name).second)
        fail("two indexes are named " + quoteForMessage(def.Name));
    while (!words.empty()) {
        std::size_t end = std::min(words.find(' '), words.size());
        std::string_view word = words.substr(0, end);
        words.remove_prefix(std::min(end + 1, words.size()));
        // Runs of spaces give empty words, as does the space that readIndexParameter leaves in
        // front of the options.
        if (word.empty())
            continue;
        auto known =
            std::find_if(std::begin(pf::kIndexOptionWords), std::end(pf::kIndexOptionWords),
                         [&](const pf::IndexOptionWord& w) { return word == w.word; });
        if (known == std::end(pf::kIndexOptionWords)) {
            fail("the index " + quoteForMessage(def.Name) + " has the option " +
                 quoteForMessage(word) +
                 ", which is none of primary, unique, descending and caseinsensitive");
        }
        def.Options |= known->option;
    }
    // Passes a span over this one definition, now that its options are complete, so a problem is
    // reported at the place of the index that has it.
    pf::DefinitionProblem problem = pf::checkIndexDefs({&def, 1});
    if (!problem.what.empty())
        fail(problem.what);
    packet_.params.indexDefs.push_back(std::move(def));
}

void PacketBuilder::readChangeLog(std::string_view list, std::size_t offset) {
    // Set before the first check that can fail, to give a failure its place in the file. Once it
    // is set, setRowState leaves it alone, so a file with both a log and row states is reported at
    // the log.
    changeLogOffset_ = offset;
    std::vector<std::uint64_t> numbers;
    // Each round trims the white space left in front of the next number; a list of nothing but
    // white space ends at once with no numbers.
    while (!(list = trimXmlSpace(list)).empty()) {
        std::size_t end = 0;
        while (end < list.size() && !isXmlSpace(list[end]))
            ++end;
        std::optional<std::int64_t> number = parseInteger(list.substr(0, end));
        if (!number || *number < 0) {
            failChangeLog("it holds " + quoteForMessage(list.substr(0, end)) +
                          ", where only whole numbers from 0 may stand");
        }
        numbers.push_back(static_cast<std::uint64_t>(*number));
        list.remove_prefix(end);
    }
    // The numbers are taken three at a time in file order: "1 0 4 2 1 8" makes the entries {1, 0,
    // 4} and {2, 1, 8}. An empty list makes none and passes.
    if (numbers.size() % 3 != 0) {
        failChangeLog("it holds " + std::to_string(numbers.size()) +
                      " numbers, which do not make whole entries of three");
    }
    for (std::size_t i = 0; i < numbers.size(); i += 3)
        changeLog_.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
}

void PacketBuilder::reserve(std::size_t rows, std::size_t textBytes, std::size_t offset) {
    // `rows` is the total expected, not an addition to the rows already read, hence the max. The
    // check comes first so that a count beyond the limits is refused before anything is allocated
    // for it.
    checkCells(std::max(slots_.size(), rows), offset);
    // The caller's figure is cut to the length of the text being read, so an excessive one cannot
    // reserve more than that.
    textBytes = std::min(textBytes, source_.text().size());
    packet_.rows.reserve(rows, textBytes);
    slots_.reserve(rows);
}

int PacketBuilder::fieldIndex(std::string_view name, std::size_t position) const {
    // Rows usually give their values in field order.
    if (position < packet_.fields.size() && packet_.fields[position].attrName() == name)
        return static_cast<int>(position);
    // Reached when a row leaves out or reorders fields. Field numbers stay below kMostFields, so
    // the cast to int keeps their value, and -1 is free to mean that no field has this name.
    std::size_t found = fieldAttributes_.find(name);
    return found == NameTable::kAbsent ? -1 : static_cast<int>(found);
}

// The row number is the size of slots_, which counts the current row only after beginRow. Call
// this, and failRowContent, no earlier than that.
void PacketBuilder::failInRow(const std::string& what) const {
    source_.fail(rowOffset_, "row " + std::to_string(slots_.size()) + ": " + what);
}

void PacketBuilder::failRowContent(std::size_t offset, const std::string& what) const {
    source_.fail(offset, "row " + std::to_string(slots_.size()) +
                             ": a <ROW> element holds its values in attributes and must be "
                             "empty, but it holds " +
                             what);
}

bool PacketBuilder::isRow(pugi::xml_node node) {
    return node.type() == pugi::node_element && isSameName(pf::kRow, node.name());
}

void PacketBuilder::addRow(pugi::xml_node row, const NodeOffsets& offsets) {
    if (!isRow(row)) {
        source_.fail(offsets(row), describe(row) +
                                       " inside <ROWDATA>, where only <ROW> elements "
                                       "may stand");
    }
    // Started before its content is checked, so that failRowContent gives this row's number and
    // not the previous one's.
    beginRow(offsets(row));
    if (pugi::xml_node child = row.first_child())
        failRowContent(offsets(child), describe(child));
    // The parser has made raw white space blanks already.
    parsedAttributes_.clear();
    // The names and values are views into the parsed document, and addRowAttributes uses them
    // before this method returns, so nothing is copied into the reused buffer.
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        std::string_view value = a.value();
        // kNoField sends each attribute through the lookup by name and the check for a second
        // value, since the parser guards against neither unknown nor repeated names. A value
        // holding "&" or "<" is marked for resolveReferences.
        parsedAttributes_.push_back({ScannedAttribute::kNoField, a.name(), value, false,
                                     value.find_first_of("&<") != std::string_view::npos,
                                     isAsciiText(value)});
    }
    addRowAttributes(parsedAttributes_.data(), parsedAttributes_.size());
}

void PacketBuilder::checkCells(std::size_t rows, std::size_t offset) const {
    std::size_t fieldCount = packet_.fields.size();
    // Checked before the records take their memory, so that the machine is never exhausted.
    std::size_t cells = rows * (fieldCount + kRowCells);
    // Seven fields by 1,000,000 rows make 13,000,000 cells and 117,000,000 bytes. The message
    // gives that as 111 MB, rounded down, which is why it says "or more".
    std::size_t cellBytes = cells * kCellBytes;
    if (cells <= maxCells_ && cellBytes <= maxCellBytes_)
        return;
    std::string size = std::to_string(fieldCount) + " fields by " + std::to_string(rows) + " rows";
    // The two limits have different causes: maxCells_ follows from the size of the file,
    // maxCellBytes_ from the memory the caller allows. A table beyond both is reported for its
    // file size.
    if (cells > maxCells_)
        source_.fail(offset, "the table is too large to open: its " + size +
                                 " would need far more memory than its file");
    source_.fail(offset, "the table is too large to open with the memory available: its " + size +
                             " would need " + std::to_string(cellBytes >> 20) + " MB or more");
}

void PacketBuilder::beginRow(std::size_t offset) {
    // maxRows_ is the most rows checkCells accepts, so the call with one row more does not return;
    // it is made for its message. REQUIRES: readRoot has set maxRows_ and the store's columns.
    if (slots_.size() >= maxRows_)
        checkCells(slots_.size() + 1, offset);
    // slot_ is where storeValue puts the values that follow, until the next row begins. slots_
    // collects the slots in file order.
    slot_ = packet_.rows.add();
    slots_.push_back(slot_);
    rowOffset_ = offset;
}

// Flattened, as the scanner is: storing a value costs no call of its own.
[[gnu::flatten]] void PacketBuilder::addRowAttributes(const ScannedAttribute* attributes,
                                                      std::size_t count) {
    // The scanner knows fields by their starts in field order, so a row whose attributes it
    // knew all by their starts names no field twice; the parser's rows are all looked up.
    bool allKnown = true;
    for (std::size_t i = 0; i < count; ++i)
        allKnown &= attributes[i].field != ScannedAttribute::kNoField;
    for (std::size_t i = 0; i < count; ++i) {
        const ScannedAttribute& a = attributes[i];
        std::string_view value = a.value;
        // The result is a view into normalised_, which the next such value overwrites, so each
        // value has to be stored before the loop moves on.
        if (a.rawSpace)
            value = normaliseSpace(value, normalised_);
        if (allKnown) {
            addUniqueValue(a.field, value, a.references, a.ascii);
            continue;
        }
        std::size_t field = a.field;
        if (field == ScannedAttribute::kNoField) {
            const int found = fieldIndex(a.name, i);
            if (found < 0) {
                // The row state is considered only when no field has the attribute's name, so a
                // field of that name takes the value as its own.
                if (!isSameName(a.name, pf::kRowState)) {
                    failInRow("the attribute " + quoteForMessage(a.name) +
                              " names no field of the table");
                }
                setRowState(value);
                continue;
            }
            field = static_cast<std::size_t>(found);
        }
        // In a row with even one attribute the scanner did not know, the known ones are checked
        // for repeats as well, because the unknown one may turn out to name the same field.
        addRowValue(field, value, a.references, a.ascii);
    }
}

void PacketBuilder::addRowValue(std::size_t f, std::string_view value, bool references,
                                bool ascii) {
    const std::uint64_t number = slots_.size();
    // Each field remembers the number of the last row that gave it a value. A new row has a new
    // number, so nothing needs clearing between rows, however many fields there are.
    if (rowLastSeen_[f] == number)
        failInRow("the field " + quoteForMessage(packet_.fields[f].Name) + " has two values");
    rowLastSeen_[f] = number;
    addUniqueValue(f, value, references, ascii);
}

void PacketBuilder::addUniqueValue(std::size_t f, std::string_view value, bool references,
                                   bool ascii) {
    if (references) {
        const TFieldDef& def = packet_.fields[f];
        std::string problem = resolveReferences(value, resolved_);
        if (!problem.empty())
            failInRow("the value of " + quoteForMessage(def.Name) + " holds " + problem);
        value = resolved_;
        // Worked out again, because a reference is ASCII while what it stands for need not be:
        // `&#1046;` is seven ASCII characters and resolves to a Cyrillic letter.
        ascii = isAsciiText(value);
    }
    if (!storeValue(f, value, ascii))
        failValue(f, value);
}

// Asks the kind what it expected only now that a value has failed, so values that pass cost no
// message text.
void PacketBuilder::failValue(std::size_t f, std::string_view value) const {
    const TFieldDef& def = packet_.fields[f];
    const FieldRule& rule = rules_[f];
    const std::string expected = rule.kind->expected(value, rule.values);
    failInRow("the value " + quoteForMessage(value) + " of the " + fieldTypeName(def.DataType) +
              " field " + quoteForMessage(def.Name) + " is not " + expected);
}

// Unlike addRow, this does not look at the element's name or its content, so the caller must
// already know that it is an empty <ROW>.
[[gnu::flatten]] void PacketBuilder::addScannedRow(std::size_t offset,
                                                   const ScannedAttribute* attributes,
                                                   std::size_t count) {
    beginRow(offset);
    addRowAttributes(attributes, count);
}

void PacketBuilder::setRowState(std::string_view raw) {
    const std::uint64_t number = slots_.size();
    // Marked with the row number, as rowLastSeen_ is for fields, because the state is no field and
    // does not pass through addRowValue.
    if (rowStateSeen_ == number)
        failInRow(std::string("the attribute ") + pf::kRowState + " stands twice");
    rowStateSeen_ = number;
    std::optional<std::int64_t> state = parseInteger(raw);
    // An empty optional compares unequal to any number, so text that is not a number passes this
    // test and is refused by the next one.
    if (state == pf::kRowNestedChanged) {
        failInRow(std::string("its ") + pf::kRowState +
                  " says a nested table changed, and this program holds no nested tables");
    }
    // Just one state is accepted: 12, the sum of 4 and 8, is none of the listed values and fails.
    if (!state || (*state != 0 && *state != pf::kRowOriginal && *state != pf::kRowDeleted &&
                   *state != pf::kRowInserted && *state != pf::kRowModified)) {
        failInRow(std::string("its ") + pf::kRowState + " is " + quoteForMessage(raw) +
                  ", which is none of 0, 1 (original), 2 (deleted), 4 (inserted) and 8 "
                  "(modified)");
    }
    // A state of 0 is treated like an absent one and leaves rowStates_ untouched, so a file with
    // no other state does not set off the change log's work in finish.
    if (*state == 0)
        return;
    // Without a log among the parameters, the first row with a state serves as the place to
    // report.
    if (changeLogOffset_ == SIZE_MAX)
        changeLogOffset_ = rowOffset_;
    // Grows the list up to the current row, filling the rows passed over with 0, so its last
    // element is this row's. If row 3 is the first with a state, the list becomes 0, 0 and that
    // state. Rows after the last state have no entry, so the list may be shorter than slots_.
    rowStates_.resize(slots_.size(), 0);
    rowStates_.back() = static_cast<std::uint8_t>(*state);
}

// Parses `value` by the field's rule and appends it to the row begun last. False means the value
// is not of the field's type; nothing has been stored then, and the caller words the failure.
bool PacketBuilder::storeValue(std::size_t field, std::string_view value, bool ascii) {
    RecordStore& rows = packet_.rows;
    const FieldRule& rule = rules_[field];
    // The kinds read most often are read inline.
    switch (rule.kind->cell) {
        case CellForm::text:
            rows.appendString(slot_, field, value, ascii);
            textBytes_ += value.size();
            return true;
        case CellForm::integer: {
            std::int64_t number = 0;
            if (!integer_kind::parse(value, rule.values, number))
                return false;
            rows.appendInteger(slot_, field, number);
            return true;
        }
        case CellForm::real: {
            double number = 0;
            if (!float_kind::parse(value, number))
                return false;
            rows.appendFloat(slot_, field, number);
            return true;
        }
        // Kinds whose value fits a 64-bit integer but has a textual form of its own: the kind's
        // own function parses it, and the result is stored as an integer is.
        case CellForm::word: {
            std::int64_t word = 0;
            if (!rule.kind->parseWord(value, rule.values, word))
                return false;
            rows.appendInteger(slot_, field, word);
            return true;
        }
        case CellForm::bytes:
            if (!bytes_kind::parse(value, decoded_))
                return false;
            // The ASCII test is made on the decoded bytes, since `ascii` describes the text in the
            // file. decoded_ is a buffer reused from value to value.
            rows.appendString(slot_, field, decoded_, isAsciiText(decoded_));
            textBytes_ += decoded_.size();
            return true;
    }
    return false;
}

DataPacket PacketBuilder::finish() {
    // Either source is enough: a file may have row states and no log, or a log and no row states.
    // With neither, the rows stand as they were read.
    if (!changeLog_.empty() || !rowStates_.empty()) {
        applyChangeLog(checkChangeLog());
    }
    // The packet's order must list the live slots of its records, so it is taken only after the
    // log has been applied.
    packet_.order.assign(slots_);
    // Moved explicitly, because returning a member would otherwise copy the whole table. The
    // builder is not to be used after this.
    return std::move(packet_);
}

}  // namespace table
