#include "packet_builder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

#include "packet_format.h"

namespace table {
namespace {

// Records may not hold more cells than this many plus one per byte of the file, so that a
// small file declaring many fields and many empty rows cannot exhaust memory.
constexpr std::size_t kMinCellLimit = std::size_t{1} << 22;

// The same as `a == b`, without first measuring `b`: names are short, and a call to the C
// library would cost more than comparing them.
bool isSameName(std::string_view a, const char* b) {
    for (char c : a) {
        if (*b++ != c)
            return false;
    }
    return *b == '\0';
}

bool isNamed(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

std::string elementName(pugi::xml_node node) {
    std::string quoted = quoteForMessage(node.name());
    return "<" + quoted.substr(1, quoted.size() - 2) + ">";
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

std::optional<std::int64_t> parseInteger(std::string_view text) {
    // Up to 18 digits cannot overflow; most numbers in a table file are that short.
    if (!text.empty() && text.size() <= 18 && text[0] != '-') {
        std::int64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The values of an element's attributes, each of which must be one of `names` and appear
// at most once, with their references resolved.
template <std::size_t N>
class Attributes {
public:
    Attributes(const PacketSource& source, pugi::xml_node element, std::size_t offset,
               const std::array<const char*, N>& names)
        : source_(source), element_(elementName(element)), offset_(offset), names_(names) {
        std::string resolved;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            std::size_t i = 0;
            while (i < N && std::strcmp(a.name(), names[i]) != 0)
                ++i;
            if (i == N) {
                fail(element_ + " has the attribute " + quoteForMessage(a.name()) +
                     ", which the format does not define there");
            }
            if (values_[i])
                fail(element_ + " has the attribute " + names[i] + " twice");
            std::string problem = resolveReferences(a.value(), resolved);
            if (!problem.empty())
                fail("the attribute " + std::string(names[i]) + " holds " + problem);
            values_[i] = resolved;
        }
    }

    const std::optional<std::string>& operator[](std::size_t i) const { return values_[i]; }

    const std::string& required(std::size_t i) const {
        if (!values_[i])
            fail(element_ + " has no " + names_[i] + " attribute");
        return *values_[i];
    }

    bool flag(std::size_t i) const {
        if (!values_[i] || *values_[i] == "false")
            return false;
        if (*values_[i] == "true")
            return true;
        fail("the attribute " + std::string(names_[i]) + " of " + element_ + " is " +
             quoteForMessage(*values_[i]) + "; it must be true or false");
    }

    [[noreturn]] void fail(const std::string& what) const { source_.fail(offset_, what); }

private:
    const PacketSource& source_;
    std::string element_;
    std::size_t offset_;
    const std::array<const char*, N>& names_;
    std::array<std::optional<std::string>, N> values_;
};

constexpr std::array<const char*, 1> kRootAttributes = {"Version"};
constexpr std::array<const char*, 0> kNoAttributes = {};
constexpr std::array<const char*, 4> kFieldAttributes = {"attrname", "fieldtype", "width",
                                                         "readonly"};
constexpr std::array<const char*, 5> kParamsAttributes = {
    "AUTOINCVALUE", "DISABLE_INSERTS", "DISABLE_EDITS", "DISABLE_DELETES", "READONLY"};
constexpr std::array<const char*, 3> kIndexAttributes = {"name", "fields", "options"};

constexpr TFieldType kFieldTypes[] = {TFieldType::ftString, TFieldType::ftInteger,
                                      TFieldType::ftAutoInc, TFieldType::ftFloat};

}  // namespace

std::size_t NodeOffsets::operator()(pugi::xml_node node) const {
    std::ptrdiff_t debug = node.offset_debug();
    std::size_t offset = debug < 0 ? 0 : static_cast<std::size_t>(debug);
    if (node.type() == pugi::node_element && offset > 0)
        --offset;
    return base + offset + (offset >= gapAt ? gap : 0);
}

PacketBuilder::PacketBuilder(const PacketSource& source)
    : source_(source), maxCells_(source.text().size() + kMinCellLimit) {}

// Calls f(child) for each child element of `parent`, failing on text or other markup.
template <class F>
static void forEachElement(const PacketSource& source, pugi::xml_node parent,
                           const NodeOffsets& offsets, F&& f) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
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
    if (!root) {
        throw PacketProblem{"the file holds no XML element, so it is not a table file",
                            std::nullopt};
    }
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
    if (!isNamed(root, "DATAPACKET")) {
        source_.fail(offsets(root), "the root element is " + elementName(root) +
                                        ", not <DATAPACKET>, so this is not a table file");
    }
    readRoot(root, offsets);
    pugi::xml_node rowData = root.child("ROWDATA");
    Attributes(source_, rowData, offsets(rowData), kNoAttributes);
    return rowData;
}

void PacketBuilder::readRoot(pugi::xml_node root, const NodeOffsets& offsets) {
    Attributes attributes(source_, root, offsets(root), kRootAttributes);
    const std::string& version = attributes.required(0);
    if (version != packet_format::kVersion) {
        attributes.fail("the file has the format version " + quoteForMessage(version) +
                        "; this program reads version " + packet_format::kVersion);
    }
    auto [metadata, rowData] = childPair(source_, root, offsets, "METADATA", "ROWDATA");
    if (!metadata) {
        attributes.fail("<DATAPACKET> has no <METADATA>, so the file does not say its fields");
    }
    if (!rowData)
        attributes.fail("<DATAPACKET> has no <ROWDATA>, the section of the rows");

    Attributes(source_, metadata, offsets(metadata), kNoAttributes);
    auto [fields, params] = childPair(source_, metadata, offsets, "FIELDS", "PARAMS");
    if (!fields)
        source_.fail(offsets(metadata), "<METADATA> has no <FIELDS>, the field list");
    readFields(fields, offsets);
    if (params)
        readParams(params, offsets);

    std::size_t fieldCount = packet_.fields.size();
    packet_.rows = RecordStore(fieldCount);
    rowLastSeen_.assign(fieldCount, 0);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        fieldsByName_.emplace(packet_.fields[i].Name, static_cast<int>(i));
    }
}

void PacketBuilder::readFields(pugi::xml_node fields, const NodeOffsets& offsets) {
    Attributes(source_, fields, offsets(fields), kNoAttributes);
    std::vector<std::size_t> fieldOffsets;
    forEachElement(source_, fields, offsets, [&](pugi::xml_node child) {
        std::size_t offset = offsets(child);
        if (!isNamed(child, "FIELD")) {
            source_.fail(offset, elementName(child) + " does not belong in <FIELDS>");
        }
        Attributes attributes(source_, child, offset, kFieldAttributes);
        TFieldDef def;
        def.Name = attributes.required(0);
        const std::string& type = attributes.required(1);
        auto known = std::find_if(std::begin(kFieldTypes), std::end(kFieldTypes),
                                  [&](TFieldType t) { return type == fieldTypeName(t); });
        if (known == std::end(kFieldTypes)) {
            attributes.fail("the field " + quoteForMessage(def.Name) + " has the type " +
                            quoteForMessage(type) +
                            ", which is none of string, integer, autoinc and float");
        }
        def.DataType = *known;
        const std::optional<std::string>& width = attributes[2];
        if (def.DataType == TFieldType::ftString) {
            std::optional<std::int64_t> size = width ? parseInteger(*width) : std::nullopt;
            if (!size || *size < 0 || *size > INT_MAX) {
                attributes.fail("the string field " + quoteForMessage(def.Name) +
                                " needs a width that is a whole number from 1 to " +
                                std::to_string(INT_MAX));
            }
            def.Size = static_cast<int>(*size);
        } else if (width) {
            attributes.fail("the field " + quoteForMessage(def.Name) +
                            " has a width, which only string fields have");
        }
        if (attributes.flag(3))
            def.Attributes |= faReadonly;
        packet_.fields.push_back(std::move(def));
        fieldOffsets.push_back(offset);
    });
    if (packet_.fields.empty())
        source_.fail(offsets(fields), "<FIELDS> lists no field");
    packet_format::FieldListProblem problem = packet_format::checkFieldList(packet_.fields);
    if (!problem.what.empty())
        source_.fail(fieldOffsets[problem.field], problem.what);
}

void PacketBuilder::readParams(pugi::xml_node params, const NodeOffsets& offsets) {
    Attributes attributes(source_, params, offsets(params), kParamsAttributes);
    PacketParams& out = packet_.params;
    if (const std::optional<std::string>& next = attributes[0]) {
        out.autoIncValue = parseInteger(*next);
        if (!out.autoIncValue) {
            attributes.fail("the parameter AUTOINCVALUE is " + quoteForMessage(*next) +
                            ", not a whole number");
        }
    }
    out.disableInserts = attributes.flag(1);
    out.disableEdits = attributes.flag(2);
    out.disableDeletes = attributes.flag(3);
    out.readOnly = attributes.flag(4);
    forEachElement(source_, params, offsets, [&](pugi::xml_node child) {
        std::size_t offset = offsets(child);
        if (!isNamed(child, "INDEX")) {
            source_.fail(offset, elementName(child) + " does not belong in <PARAMS>");
        }
        Attributes index(source_, child, offset, kIndexAttributes);
        TIndexDef def{index.required(0), index.required(1), 0};
        if (def.Name.empty())
            index.fail("an index has an empty name");
        if (findField(packet_.fields, def.Fields) < 0) {
            index.fail("the index " + quoteForMessage(def.Name) + " is on the field " +
                       quoteForMessage(def.Fields) + ", which the table does not have");
        }
        for (const TIndexDef& earlier : out.indexDefs) {
            if (earlier.Name == def.Name) {
                index.fail("two indexes are named " + quoteForMessage(def.Name));
            }
        }
        std::string_view words = index[2] ? std::string_view(*index[2]) : std::string_view();
        while (!words.empty()) {
            std::size_t end = std::min(words.find(' '), words.size());
            std::string_view word = words.substr(0, end);
            words.remove_prefix(std::min(end + 1, words.size()));
            if (word.empty())
                continue;
            auto known = std::find_if(
                std::begin(packet_format::kIndexOptionWords),
                std::end(packet_format::kIndexOptionWords),
                [&](const packet_format::IndexOptionWord& w) { return word == w.word; });
            if (known == std::end(packet_format::kIndexOptionWords)) {
                index.fail("the index " + quoteForMessage(def.Name) + " has the option " +
                           quoteForMessage(word) +
                           ", which is none of primary, unique, descending and caseinsensitive");
            }
            def.Options |= known->option;
        }
        out.indexDefs.push_back(std::move(def));
    });
}

void PacketBuilder::reserve(std::size_t rows, std::size_t textBytes) {
    packet_.rows.reserve(rows, textBytes);
    slots_.reserve(rows);
}

bool PacketBuilder::isRow(pugi::xml_node node) {
    return node.type() == pugi::node_element && isSameName("ROW", node.name());
}

int PacketBuilder::fieldIndex(const char* name, std::size_t position) const {
    // Rows usually give their values in field order.
    if (position < packet_.fields.size() && isSameName(packet_.fields[position].Name, name)) {
        return static_cast<int>(position);
    }
    auto found = fieldsByName_.find(name);
    return found == fieldsByName_.end() ? -1 : found->second;
}

void PacketBuilder::failInRow(std::size_t offset, const std::string& what) const {
    source_.fail(offset, "row " + std::to_string(slots_.size()) + ": " + what);
}

void PacketBuilder::addRow(pugi::xml_node row, const NodeOffsets& offsets) {
    // Offsets are found only for a message: finding them for every row would cost time.
    if (!isRow(row)) {
        source_.fail(offsets(row),
                     describe(row) + " inside <ROWDATA>, where only <ROW> elements may stand");
    }
    std::size_t fieldCount = packet_.fields.size();
    if ((slots_.size() + 1) * fieldCount > maxCells_) {
        source_.fail(offsets(row), "the table is too large to open: its " +
                                       std::to_string(fieldCount) + " fields by " +
                                       std::to_string(slots_.size() + 1) + " rows and more");
    }
    Slot slot = packet_.rows.add();
    slots_.push_back(slot);
    if (pugi::xml_node child = row.first_child()) {
        failInRow(offsets(child),
                  "a <ROW> element holds its values in attributes and must be empty, but it "
                  "holds " +
                      describe(child));
    }
    const std::uint64_t number = slots_.size();
    std::size_t position = 0;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute(), ++position) {
        int field = fieldIndex(a.name(), position);
        if (field < 0) {
            failInRow(offsets(row), "the attribute " + quoteForMessage(a.name()) +
                                        " names no field of the table");
        }
        const TFieldDef& def = packet_.fields[static_cast<std::size_t>(field)];
        if (rowLastSeen_[static_cast<std::size_t>(field)] == number) {
            failInRow(offsets(row), "the field " + quoteForMessage(def.Name) + " has two values");
        }
        rowLastSeen_[static_cast<std::size_t>(field)] = number;
        std::string_view value = a.value();
        if (value.find('&') != std::string_view::npos) {
            std::string problem = resolveReferences(value, resolved_);
            if (!problem.empty()) {
                failInRow(offsets(row),
                          "the value of " + quoteForMessage(def.Name) + " holds " + problem);
            }
            value = resolved_;
        }
        if (!storeValue(slot, static_cast<std::size_t>(field), value)) {
            failInRow(
                offsets(row),
                "the value " + quoteForMessage(value) + " of the " + fieldTypeName(def.DataType) +
                    " field " + quoteForMessage(def.Name) + " is not " +
                    (def.DataType == TFieldType::ftFloat ? "a number of its range"
                                                         : "a whole number from -2^63 to 2^63-1"));
        }
    }
}

bool PacketBuilder::storeValue(Slot slot, std::size_t field, std::string_view value) {
    switch (packet_.fields[field].DataType) {
        case TFieldType::ftString:
            packet_.rows.setString(slot, field, value);
            textBytes_ += value.size();
            return true;
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc: {
            std::optional<std::int64_t> number = parseInteger(value);
            if (number)
                packet_.rows.setInteger(slot, field, *number);
            return number.has_value();
        }
        case TFieldType::ftFloat: {
            double number = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc() || end != value.data() + value.size())
                return false;
            packet_.rows.setFloat(slot, field, number);
            return true;
        }
    }
    return false;
}

DataPacket PacketBuilder::finish() {
    packet_.order.assign(slots_);
    return std::move(packet_);
}

}  // namespace table
