#include "packet_source.h"

#include <cstdio>

#include "text/ascii.h"
#include "text/encoding.h"

namespace table {
namespace {

enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1251 };

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The encoding named in the XML declaration at the start of `text`, "" when none is named.
std::string declaredEncoding(std::string_view text) {
    if (!startsWith(text, "<?xml") || text.size() < 6 || !isXmlSpace(text[5]))
        return {};
    std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos)
        return {};
    std::size_t i = name + 8;
    while (i < declaration.size() && isXmlSpace(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    while (i < declaration.size() && isXmlSpace(declaration[i]))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    std::size_t end = declaration.find(declaration[i], i + 1);
    if (end == std::string_view::npos)
        return {};
    return std::string(declaration.substr(i + 1, end - i - 1));
}

bool namesUtf8(const std::string& lower) {
    return lower == "utf-8" || lower == "utf8" || lower == "us-ascii" || lower == "ascii";
}
bool namesUtf16(const std::string& lower) {
    return lower == "utf-16" || lower == "utf-16le" || lower == "utf-16be";
}
bool namesWindows1251(const std::string& lower) {
    return lower == "windows-1251" || lower == "cp1251" || lower == "x-cp1251";
}

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string codePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

PacketSource::PacketSource(std::string_view bytes) {
    if (bytes.empty())
        throw PacketProblem{"the file is empty", std::nullopt};
    decode(bytes);
    checkProlog();
}

void PacketSource::fail(std::size_t offset, std::string what) const {
    throw PacketProblem{std::move(what), positionOf(text_, offset)};
}

void PacketSource::decode(std::string_view bytes) {
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = true;
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        encoding = bytes[0] == '\xFF' ? Encoding::Utf16LE : Encoding::Utf16BE;
        bytes.remove_prefix(2);
    } else if (startsWith(bytes, std::string_view("<\0", 2))) {
        encoding = Encoding::Utf16LE;
    } else if (startsWith(bytes, std::string_view("\0<", 2))) {
        encoding = Encoding::Utf16BE;
    } else {
        byteOrderMark = false;
    }

    if (encoding != Encoding::Utf8) {
        std::size_t bad = appendUtf16AsUtf8(bytes, encoding == Encoding::Utf16BE, converted_);
        text_ = converted_;
        if (bad != std::string_view::npos) {
            fail(converted_.size(),
                 "the file is in UTF-16 but holds a unit that is not "
                 "UTF-16 (an unpaired surrogate or a lone last byte)");
        }
    } else {
        text_ = bytes;
    }

    std::string declared = declaredEncoding(text_);
    std::string lower = toLowerAscii(declared);
    if (encoding != Encoding::Utf8) {
        if (!declared.empty() && !namesUtf16(lower)) {
            fail(0, "the file is in UTF-16, but its XML declaration names the encoding \"" +
                        declared + "\"");
        }
    } else if (byteOrderMark) {
        if (!declared.empty() && !namesUtf8(lower)) {
            fail(0,
                 "the file starts with a UTF-8 byte-order mark, but its XML declaration "
                 "names the encoding \"" +
                     declared + "\"");
        }
    } else if (namesWindows1251(lower)) {
        encoding = Encoding::Windows1251;
    } else if (!declared.empty() && !namesUtf8(lower)) {
        fail(0, "the encoding \"" + declared +
                    "\" is not supported (table files are read in UTF-8, UTF-16 or "
                    "windows-1251)");
    }

    if (encoding == Encoding::Windows1251) {
        appendWindows1251AsUtf8(bytes, converted_);
        text_ = converted_;
    }
    checkStart();
    checkCharacters(bytes, byteOrderMark || !declared.empty());
}

void PacketSource::checkStart() const {
    std::size_t first = 0;
    while (first < text_.size() && isXmlSpace(text_[first]))
        ++first;
    if (first == text_.size())
        throw PacketProblem{"the file holds only white space", std::nullopt};
    if (text_[first] != '<') {
        fail(first,
             "the file is not XML (a table file starts with \"<\"), so it is not a "
             "table file");
    }
}

void PacketSource::checkCharacters(std::string_view bytes, bool encodingDeclared) {
    TextFault fault = findTextFault(text_);
    if (fault.offset != std::string_view::npos && fault.notUtf8 && !encodingDeclared) {
        // Text that is not UTF-8 and declares nothing is taken to be windows-1251.
        appendWindows1251AsUtf8(bytes, converted_);
        text_ = converted_;
        fault = findTextFault(text_);
    }
    if (fault.offset == std::string_view::npos)
        return;
    if (fault.notUtf8) {
        fail(fault.offset,
             "the byte " + hexByte(static_cast<unsigned char>(text_[fault.offset])) +
                 " is not UTF-8, the encoding the file declares (a file in windows-1251 "
                 "should say encoding=\"windows-1251\" in its XML declaration)");
    }
    fail(fault.offset, "the file holds the character " + codePoint(fault.character) +
                           ", which XML does not allow");
}

void PacketSource::checkProlog() const {
    std::size_t i = 0;
    while (i < text_.size()) {
        if (isXmlSpace(text_[i])) {
            ++i;
            continue;
        }
        std::string_view rest = text_.substr(i);
        std::size_t end;
        if (startsWith(rest, "<?")) {
            end = rest.find("?>");
        } else if (startsWith(rest, "<!--")) {
            end = rest.find("-->");
        } else {
            if (startsWith(rest, "<!DOCTYPE")) {
                fail(i,
                     "the file holds a document type declaration (<!DOCTYPE ...>), "
                     "which table files may not have");
            }
            return;
        }
        if (end == std::string_view::npos)
            return;
        i += end + 2;
    }
}

}  // namespace table
