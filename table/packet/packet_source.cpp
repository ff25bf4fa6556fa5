/*
 * Turns the raw bytes of a table file into checked UTF-8 text, throwing a PacketProblem at the
 * first fault. The constructor drives it all: the encoding is settled from the first bytes or the
 * XML declaration, the bytes are converted if need be, the start and the characters are checked,
 * and last the markup is walked by the marks the character survey left in survey_. text_ views
 * either the caller's bytes or converted_, so the caller's buffer must outlive the object when
 * nothing was converted. Positions in errors are computed from text_, which is therefore set
 * before any check that reports an offset.
 */
#include "packet_source.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "byte_scan.h"
#include "text/ascii.h"
#include "text/charsets.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace table {
namespace {

// Utf8 means the bytes are used as they stand; Declared means conversion by the charset name in
// the XML declaration, for names that have no value of their own here.
enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1251, Declared };

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The encoding named in the XML declaration at the start of `text`, "" when none is named.
std::string declaredEncoding(std::string_view text) {
    // The blank after "<?xml" keeps "<?xml-stylesheet" from passing for a declaration, and the
    // size test guards text[5].
    if (!startsWith(text, "<?xml") || text.size() < 6 || !isXmlSpace(text[5]))
        return {};
    std::string_view declaration = text.substr(0, text.find("?>"));
    // This search is lenient: a form it cannot read counts as naming no encoding. The strict
    // syntax check comes later, in declarationProblem, once the text is decoded.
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
    // The value ends at the same kind of quote that opened it. An empty value returns "", just as
    // when no encoding is named.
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

// The most bytes the UTF-8 form of windows-1251 `bytes` takes: a letter from 0xC0 on takes
// two, and a byte from 0x80 to 0xBF at most three (punctuation from U+2000 on).
std::size_t utf8SizeOfWindows1251(std::string_view bytes) {
    std::size_t size = bytes.size();
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        // The count starts at one per byte, so only the extra bytes are added: 0x41, 0xCF, 0x97
        // give 3 + 0 + 1 + 2 = 6.
        size += byte >= 0xC0 ? 1 : byte >= 0x80 ? 2 : 0;
    }
    return size;
}

// The most bytes the UTF-8 form of UTF-16 `bytes` takes; a lone last byte counts three.
std::size_t utf8SizeOfUtf16(std::string_view bytes, bool bigEndian) {
    std::size_t size = bytes.size() % 2 * 3;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto high = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto low = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        unsigned unit = high << 8 | low;
        // A surrogate unit counts two, so a pair comes to the four bytes its character takes in
        // UTF-8; the unit 0x041F is below 0x800 and also counts two.
        size += unit < 0x80 ? 1 : unit < 0x800 ? 2 : (unit >= 0xD800 && unit < 0xE000) ? 2 : 3;
    }
    return size;
}

// The name of an encoding that `bytes` begin in and that no table file can be in, else "".
std::string_view refusedStart(std::string_view bytes) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL bytes in these strings; built from a plain pointer, each view
    // would end at its first NUL, and "<" alone would match nearly every table file.
    for (std::string_view utf32 : {"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv, "<\0\0\0"sv, "\0\0\0<"sv}) {
        if (startsWith(bytes, utf32))
            return "UTF-32";
    }
    // "<?xm" in EBCDIC.
    if (startsWith(bytes, "\x4C\x6F\xA7\x94"))
        return "EBCDIC";
    return {};
}

}  // namespace

PacketSource::PacketSource(std::string_view bytes, std::size_t largestText)
    : largestText_(largestText) {
    if (bytes.empty())
        throw PacketProblem{"the file is empty", std::nullopt};
    // decode fills text_ and survey_, both of which checkMarkup reads, so the order matters.
    decode(bytes);
    checkMarkup();
}

void PacketSource::fail(std::size_t offset, std::string what) const {
    throw PacketProblem{std::move(what), positionOf(text_, offset)};
}

void PacketSource::decode(std::string_view bytes) {
    Encoding encoding = Encoding::Utf8;
    // True whenever the first bytes settle the encoding, also for UTF-16 recognised without a
    // mark; only the last branch below clears it.
    bool byteOrderMark = true;
    // This comes before the byte-order marks because the UTF-32 mark FF FE 00 00 begins with the
    // UTF-16 mark FF FE.
    if (std::string_view refused = refusedStart(bytes); !refused.empty()) {
        throw PacketProblem{"the file is in " + std::string(refused) +
                                ", which does not keep ASCII as ASCII; save it as UTF-8",
                            std::nullopt};
    }
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        // With the mark gone, offset 0 is the first real character, where checkMarkup expects an
        // XML declaration to stand.
        bytes.remove_prefix(3);
    } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        encoding = bytes[0] == '\xFF' ? Encoding::Utf16LE : Encoding::Utf16BE;
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 4 && startsWith(bytes, std::string_view("<\0", 2)) &&
               bytes[3] == '\0') {
        // Without a byte-order mark, "<" and the character after it, both ASCII in any
        // table file, tell UTF-16 from a UTF-8 file that holds a NUL byte.
        encoding = Encoding::Utf16LE;
    } else if (startsWith(bytes, std::string_view("\0<\0", 3))) {
        encoding = Encoding::Utf16BE;
    } else {
        byteOrderMark = false;
    }

    if (encoding != Encoding::Utf8) {
        // The size is bounded before converting, so that an oversized file is refused before
        // memory is taken for its text.
        checkConvertedSize(utf8SizeOfUtf16(bytes, encoding == Encoding::Utf16BE));
        std::size_t bad = appendUtf16AsUtf8(bytes, encoding == Encoding::Utf16BE, converted_);
        // text_ is set again after each conversion, since appending may move the string's buffer,
        // and before the result is tested, since fail reads it. The end of converted_ is then the
        // place of the error.
        text_ = converted_;
        if (bad != std::string_view::npos) {
            fail(converted_.size(),
                 "the file is in UTF-16 but holds a unit that is not "
                 "UTF-16 (an unpaired surrogate or a lone last byte)");
        }
    } else {
        text_ = bytes;
    }

    // Reading the declaration from text_ rather than from the bytes makes it legible in UTF-16
    // too. In other files it is plain ASCII at this point.
    std::string declared = declaredEncoding(text_);
    std::string lower = toLowerAscii(declared);
    // The declaration chooses the encoding only when the first bytes did not; otherwise it must
    // agree with them. For instance "KOI8-R" without a mark is in neither list of names, becomes
    // Declared and goes through the charset conversion.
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
        encoding = Encoding::Declared;
    }

    if (encoding == Encoding::Windows1251 || encoding == Encoding::Declared)
        checkDeclaredEncoding(bytes, declared, encoding == Encoding::Windows1251);
    if (encoding == Encoding::Windows1251)
        convertWindows1251(bytes);
    if (encoding == Encoding::Declared)
        convertDeclared(bytes, declared);
    checkStart();
    // A mark or a named encoding makes bytes that are not UTF-8 an error; without either,
    // checkCharacters falls back to windows-1251. That fallback thus runs only when converted_ is
    // still empty, so nothing is appended twice.
    checkCharacters(bytes, byteOrderMark || !declared.empty());
}

void PacketSource::checkDeclaredEncoding(std::string_view bytes, const std::string& declared,
                                         bool windows1251) const {
    const CharsetKind kind = windows1251 ? CharsetKind::singleByte : classifyCharset(declared);
    if (kind == CharsetKind::unknown) {
        fail(0, "the encoding \"" + declared +
                    "\" is not one this program knows; save the file as UTF-8");
    }
    if (kind == CharsetKind::notAsciiBased) {
        fail(0, "the encoding \"" + declared +
                    "\" does not keep ASCII as ASCII, so table files cannot be in it; save the "
                    "file as UTF-8");
    }
    // Such a file was most likely written as UTF-8 under a stale declaration: read in the
    // declared encoding it would open as garbage, which the next save would keep.
    if (kind == CharsetKind::singleByte && !isAsciiText(bytes) && isValidUtf8(bytes)) {
        fail(0, "the file declares the encoding \"" + declared +
                    "\" but holds UTF-8; correct the encoding its XML declaration names to "
                    "UTF-8");
    }
}

void PacketSource::convertDeclared(std::string_view bytes, const std::string& declared) {
    // Three bytes of UTF-8 are allowed for each input byte without scanning the text, so 1000
    // bytes need a limit of at least 3000.
    checkConvertedSize(bytes.size() * 3);
    std::size_t bad = appendCharsetAsUtf8(bytes, declared, converted_);
    text_ = converted_;
    if (bad != std::string_view::npos) {
        // Two offsets are in play: bad indexes the input bytes, while the position is counted in
        // the converted text, and they part as soon as one character changes its length.
        fail(converted_.size(), "the byte " + hexByte(static_cast<unsigned char>(bytes[bad])) +
                                    " is not " + declared + ", the encoding the file declares");
    }
}

void PacketSource::convertWindows1251(std::string_view bytes) {
    checkConvertedSize(utf8SizeOfWindows1251(bytes));
    appendWindows1251AsUtf8(bytes, converted_);
    text_ = converted_;
}

void PacketSource::checkConvertedSize(std::size_t utf8Bytes) const {
    if (utf8Bytes > largestText_) {
        // Rounds up to whole megabytes: 1048577 bytes are reported as 2 MB. No position is given,
        // as text_ may not be set yet.
        std::size_t megabytes = (utf8Bytes + (1 << 20) - 1) >> 20;
        throw PacketProblem{"in UTF-8 it takes " + std::to_string(megabytes) +
                                " MB or more, too large to open with the memory available",
                            std::nullopt};
    }
}

void PacketSource::checkStart() const {
    std::size_t first = 0;
    // Blanks before the first "<" are let pass here, but an XML declaration after them is refused
    // in checkMarkup.
    while (first < text_.size() && isXmlSpace(text_[first]))
        ++first;
    if (first == text_.size())
        throw PacketProblem{"the file holds only white space", std::nullopt};
    if (text_[first] == '\0') {
        fail(first,
             "the file starts with a NUL byte (the character U+0000), which XML does not "
             "allow; a table file starts with \"<\"");
    }
    if (text_[first] != '<') {
        fail(first,
             "the file is not XML (a table file starts with \"<\"), so it is not a "
             "table file");
    }
}

void PacketSource::checkCharacters(std::string_view bytes, bool encodingDeclared) {
    survey_ = surveyText(text_);
    if (survey_.fault.offset != std::string_view::npos && survey_.fault.notUtf8 &&
        !encodingDeclared) {
        // Text that is not UTF-8 and declares nothing is taken to be windows-1251.
        convertWindows1251(bytes);
        // The first survey's offsets and marks belong to the unconverted bytes, so the new text
        // has to be surveyed afresh for checkMarkup and lessThanCount.
        survey_ = surveyText(text_);
    }
    const TextFault& fault = survey_.fault;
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

// The end of the XML declaration at the start of `text`, or the offset of the first thing
// in it that XML 1.0 does not allow: "<?xml" S "version" Eq "1.n", then optionally
// "encoding" Eq a name and "standalone" Eq yes or no, each after blanks, then "?>".
// npos when the declaration never ends, which the parser reports as a truncated file.
std::size_t declarationProblem(std::string_view text) {
    std::size_t end = text.find("?>");
    if (end == std::string_view::npos)
        return std::string_view::npos;
    // Skips "<?xml", which the caller has already matched at offset 0. From here on i is both the
    // reading position and the offset returned for an error.
    std::size_t i = 5;
    auto blanks = [&] {
        std::size_t from = i;
        while (i < end && isXmlSpace(text[i]))
            ++i;
        return i > from;
    };
    // Reads `name` = "value" and returns the value, or npos-sized failure via ok = false.
    auto pseudoAttribute = [&](std::string_view name, std::string_view& value) {
        // On failure i stays where reading stopped, which becomes the reported position; on
        // success it stands just past the closing quote.
        if (text.substr(i, name.size()) != name)
            return false;
        i += name.size();
        blanks();
        if (i >= end || text[i] != '=')
            return false;
        ++i;
        blanks();
        if (i >= end || (text[i] != '"' && text[i] != '\''))
            return false;
        std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos || close >= end)
            return false;
        value = text.substr(i + 1, close - i - 1);
        i = close + 1;
        return true;
    };
    std::string_view value;
    if (!blanks() || !pseudoAttribute("version", value))
        return i;
    // "1.0" and "1.10" pass, while "1." is too short and "2.0" has the wrong start.
    if (value.size() < 3 || value.substr(0, 2) != "1." ||
        !std::all_of(value.begin() + 2, value.end(), isAsciiDigit)) {
        return i;
    }
    // A further attribute is looked for only after a blank, so in version="1.0"encoding="utf-8" i
    // stays on the "e" and the last line returns it as the problem.
    bool spaced = blanks();
    if (spaced && text.substr(i, 8) == "encoding") {
        auto isEncodingChar = [](char c) {
            return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                   c == '.' || c == '_' || c == '-';
        };
        if (!pseudoAttribute("encoding", value) || value.empty() || isAsciiDigit(value[0]) ||
            value[0] == '.' || value[0] == '_' || value[0] == '-' ||
            !std::all_of(value.begin(), value.end(), isEncodingChar)) {
            return i;
        }
        spaced = blanks();
    }
    if (spaced && text.substr(i, 10) == "standalone") {
        if (!pseudoAttribute("standalone", value) || (value != "yes" && value != "no"))
            return i;
        blanks();
    }
    // Anything left before "?>" is a problem, such as an encoding that follows standalone, since
    // the order is fixed.
    return i == end ? std::string_view::npos : i;
}

// The survey records a limited number of marks, in ascending order, with npos in unused slots. If
// the last slot is filled there may be more, and the text itself is searched from there on.
std::size_t PacketSource::nextMark(std::size_t from) const {
    for (std::size_t mark : survey_.markup.marks) {
        if (mark != std::string_view::npos && mark >= from)
            return mark;
    }
    if (survey_.markup.marks.back() == std::string_view::npos)
        return std::string_view::npos;  // the survey found them all
    return findDeclarationMark(text_, from);
}

void PacketSource::checkMarkup() const {
    const std::string_view text = text_;
    auto failAt = [&](std::size_t offset, const std::string& what) { fail(offset, what); };
    // Each branch that steps over a construct leaves i on its last character, so the search
    // resumes right after it. That is why "<!DOCTYPE" inside a comment or a CDATA section is not
    // taken for a declaration.
    for (std::size_t i = nextMark(0); i != std::string_view::npos; i = nextMark(i + 1)) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            // Starting at 4 keeps the opening dashes from counting as the end. In "<!---->" the
            // match is at 4 and i moves to 6, the ">"; "<!--a--->" is refused, as "--" at 5 is
            // followed by another dash.
            std::size_t end = rest.find("--", 4);
            if (end == std::string_view::npos)
                return;  // the parser reports the unclosed comment
            if (!rest.substr(end).starts_with("-->")) {
                failAt(i + end, "a comment holds \"--\", which XML allows only at its end");
            }
            i += end + 2;
        } else if (rest.starts_with("<![CDATA[")) {
            std::size_t end = rest.find("]]>");
            // An unclosed section takes in the rest of the text, so no markup is left to check.
            if (end == std::string_view::npos)
                return;
            i += end + 2;
        } else if (rest.starts_with("<!DOCTYPE")) {
            failAt(i,
                   "the file holds a document type declaration (<!DOCTYPE ...>), which table "
                   "files may not have");
        } else if (rest.starts_with("<?")) {
            std::size_t nameEnd = 2;
            // The name runs up to a blank or "?>", so "<?xml-stylesheet" yields a target of its
            // own and is not treated as an XML declaration.
            while (nameEnd < rest.size() && !isXmlSpace(rest[nameEnd]) &&
                   !rest.substr(nameEnd).starts_with("?>")) {
                ++nameEnd;
            }
            std::string_view target = rest.substr(2, nameEnd - 2);
            if (toLowerAscii(target) == "xml") {
                if (i != 0) {
                    failAt(i,
                           "an XML declaration (<?xml ...?>) stands only at the very start "
                           "of a file");
                }
                // The offset returned needs no shift, because i is 0 here.
                if (std::size_t problem = declarationProblem(text);
                    problem != std::string_view::npos) {
                    failAt(problem,
                           "the XML declaration is malformed (it reads <?xml "
                           "version=\"1.0\" encoding=\"...\" standalone=\"...\"?>, "
                           "the last two optional)");
                }
            } else if (!isXmlName(target)) {
                failAt(i, "a processing instruction is named " + quoteForMessage(target) +
                              ", which is not an XML name");
            }
            std::size_t end = rest.find("?>");
            if (end == std::string_view::npos)
                return;
            i += end + 1;
        }
    }
}

}  // namespace table
