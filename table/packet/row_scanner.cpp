#include "row_scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_scan.h"
#include "text/ascii.h"
#include "xml_text.h"

namespace table {
namespace {

constexpr std::size_t npos = std::string_view::npos;

template <std::size_t N>
bool startsWithAt(std::string_view text, std::size_t at, const char (&prefix)[N]) {
    return at + (N - 1) <= text.size() && std::memcmp(text.data() + at, prefix, N - 1) == 0;
}

// Bytes that may stand in an attribute name the scanner checks no further: ASCII letters,
// digits, "_", "-" and "."; a name holding any byte from 0x80 is checked whole.
constexpr bool isPlainNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Sets the traits of the value text[from, to) from its bytes, once a wide step has seen that
// it holds raw white space, "&" or "<". Such values are rare.
void classifyValue(std::string_view text, std::size_t from, std::size_t to,
                   ScannedAttribute& traits) {
    for (std::size_t k = from; k < to; ++k) {
        char c = text[k];
        if (c == '&' || c == '<')
            traits.references = true;
        else if (c == '\t' || c == '\n' || c == '\r')
            traits.rawSpace = true;
    }
}

// valueEnd's last steps, a byte at a time from `at`, for a value that starts at `from`; `special`
// and `high` tell what the steps before found.
std::size_t valueEndByBytes(std::string_view text, std::size_t from, std::size_t at, char quote,
                            bool special, bool high, ScannedAttribute& traits) {
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == quote) {
            traits.ascii = !high;
            if (special)
                classifyValue(text, from, at, traits);
            return at;
        }
        special |= c == '&' || c == '<' || c == '\t' || c == '\n' || c == '\r';
        high |= static_cast<unsigned char>(c) >= 0x80;
    }
    return npos;
}

constexpr std::size_t kNoClose = std::string_view::npos;

// Folds one step of thirty-two bytes from `at` into what is known of the value: its masks
// give each byte's bit for the closing quote, a byte that needs a closer look, and a byte
// above ASCII. Returns where the closing quote stands, or kNoClose when it is further on.
inline std::size_t takeStep(std::size_t at, std::uint32_t quotes, std::uint32_t specials,
                            std::uint32_t highs, bool& special, bool& high) {
    std::uint32_t before = quotes == 0 ? ~0u : (quotes & (0u - quotes)) - 1;
    special |= (specials & before) != 0;
    high |= (highs & before) != 0;
    return quotes == 0 ? kNoClose : at + static_cast<std::size_t>(std::countr_zero(quotes));
}

// The end of a value found by steps, its traits set from what the steps saw.
inline std::size_t closeValue(std::string_view text, std::size_t from, std::size_t close,
                              bool special, bool high, ScannedAttribute& traits) {
    traits.ascii = !high;
    if (special)
        classifyValue(text, from, close, traits);
    return close;
}

// The offset of the `quote` that closes the value starting at `at`, npos when there is
// none. Sets `rawSpace` when the value holds a tab, line feed or carriage return, and
// `references` when it holds "&" or "<", and `ascii` when it is 7-bit ASCII, in `traits`.
// Values are short and many, so thirty-two bytes are looked at in one step, which takes nearly
// every value whole: the steps a value takes are hard to foretell.
std::size_t valueEnd(std::string_view text, std::size_t at, char quote, ScannedAttribute& traits) {
    const std::size_t from = at;
    traits.rawSpace = false;
    traits.references = false;
    bool special = false, high = false;
    for (; at + 32 <= text.size(); at += 32) {
        const ValueBytes bytes = classifyValueBytes<32>(text.data() + at, quote);
        std::size_t close = takeStep(at, static_cast<std::uint32_t>(bytes.quotes),
                                     static_cast<std::uint32_t>(bytes.special),
                                     static_cast<std::uint32_t>(bytes.high), special, high);
        if (close != kNoClose)
            return closeValue(text, from, close, special, high, traits);
    }
    return valueEndByBytes(text, from, at, quote, special, high, traits);
}

}  // namespace

RowScanner::RowScanner(std::string_view text, PacketBuilder* builder)
    : text_(text), builder_(builder) {
    if (builder_ != nullptr) {
        for (const TFieldDef& field : builder_->fields()) {
            FieldStart start{" " + field.attrName() + "=\"", 0, 0};
            std::size_t length = std::min<std::size_t>(start.text.size(), 8);
            std::memcpy(&start.word, start.text.data(), length);
            std::memset(&start.mask, 0xFF, length);
            starts_.push_back(std::move(start));
        }
    }
}

std::size_t RowScanner::skipSpace(std::size_t at) const {
    while (at < text_.size() && isXmlSpace(text_[at]))
        ++at;
    return at;
}

std::size_t RowScanner::skipMisc(std::size_t at) const {
    // PacketSource has checked what comments and processing instructions hold.
    std::string_view end;
    if (startsWithAt(text_, at, "<!--"))
        end = "-->";
    else if (startsWithAt(text_, at, "<?"))
        end = "?>";
    else
        return npos;
    std::size_t found = text_.find(end, at + 2);
    return found == npos ? npos : found + end.size();
}

std::size_t RowScanner::windowValueEnd(std::size_t at, char quote, ScannedAttribute& traits) {
    if (quote == '"') {
        // Wraps around when `at` lies before the window.
        std::size_t shift = at - window_.base;
        if ((shift >= 64 || (window_.bytes.quotes >> shift) == 0) && at + 64 <= text_.size()) {
            window_ = {at, classifyValueBytes<64>(text_.data() + at, '"')};
            shift = 0;
        }
        if (std::uint64_t quotes = shift < 64 ? window_.bytes.quotes >> shift : 0) {
            std::uint64_t before = (quotes & (0 - quotes)) - 1;
            std::size_t close = at + static_cast<std::size_t>(std::countr_zero(quotes));
            traits.rawSpace = false;
            traits.references = false;
            traits.ascii = ((window_.bytes.high >> shift) & before) == 0;
            if (((window_.bytes.special >> shift) & before) != 0)
                classifyValue(text_, at, close, traits);
            return close;
        }
    }
    return valueEnd(text_, at, quote, traits);
}

std::size_t RowScanner::readRow(std::size_t at) {
    attributeCount_ = 0;
    std::size_t i = at + 4;  // past "<ROW"
    std::size_t nextField = 0;
    auto byteAt = [&](std::size_t k) { return k < text_.size() ? text_[k] : '\0'; };
    while (true) {
        if (attributeCount_ == attributes_.size())
            attributes_.emplace_back();
        // Filled in place: a copy of it, written piece by piece, would be read back whole.
        ScannedAttribute& attribute = attributes_[attributeCount_];
        std::size_t open;  // the value's opening quote
        attribute.field = matchStart(i, nextField);
        if (attribute.field != ScannedAttribute::kNoField) {
            open = i + starts_[attribute.field].text.size() - 1;
            nextField = attribute.field + 1;
        } else {
            std::size_t next = skipSpace(i);
            char c = byteAt(next);
            if (c == '/')
                return byteAt(next + 1) == '>' ? next + 2 : npos;
            if (c == '>')
                break;
            if (next == i)
                return npos;  // attributes are separated by white space
            open = readName(next, attribute.name);
            if (open == npos)
                return npos;
        }
        // The start or readName has seen the quote.
        std::size_t close = windowValueEnd(open + 1, text_[open], attribute);
        if (close == npos)
            return npos;
        attribute.value = std::string_view(text_.data() + open + 1, close - open - 1);
        ++attributeCount_;
        i = close + 1;
    }
    // A start tag: only white space, comments and processing instructions before </ROW>.
    for (std::size_t k = skipSpace(i + 1); k < text_.size(); k = skipSpace(k)) {
        if (startsWithAt(text_, k, "</ROW")) {
            std::size_t close = skipSpace(k + 5);
            return byteAt(close) == '>' ? close + 1 : npos;
        }
        k = skipMisc(k);
        if (k == npos)
            return npos;
    }
    return npos;
}

std::size_t RowScanner::matchStart(std::size_t at, std::size_t fromField) const {
    std::uint64_t word = 0;
    const bool wordFits = at + 8 <= text_.size();
    if (wordFits)
        std::memcpy(&word, text_.data() + at, 8);
    for (std::size_t f = fromField; f < starts_.size(); ++f) {
        const FieldStart& start = starts_[f];
        bool matches = start.text.size() <= 8 && wordFits
                           ? ((word ^ start.word) & start.mask) == 0
                           : text_.substr(at).starts_with(start.text);
        if (matches)
            return f;
    }
    return ScannedAttribute::kNoField;
}

std::size_t RowScanner::readName(std::size_t at, std::string_view& name) const {
    std::size_t end = at;
    bool plain = true;
    while (end < text_.size() && (isPlainNameByte(static_cast<unsigned char>(text_[end])) ||
                                  static_cast<unsigned char>(text_[end]) >= 0x80)) {
        plain &= isPlainNameByte(static_cast<unsigned char>(text_[end]));
        ++end;
    }
    name = text_.substr(at, end - at);
    bool nameStart = !name.empty() && !isAsciiDigit(name[0]) && name[0] != '-' && name[0] != '.';
    if (!nameStart || (!plain && !isXmlName(name)))
        return npos;
    std::size_t equals = skipSpace(end);
    if (equals >= text_.size() || text_[equals] != '=')
        return npos;
    std::size_t quote = skipSpace(equals + 1);
    if (quote >= text_.size() || (text_[quote] != '"' && text_[quote] != '\''))
        return npos;
    return quote;
}

void RowScanner::addRow(std::size_t at) {
    if (builder_ != nullptr)
        builder_->addScannedRow(at, attributes_.data(), attributeCount_);
}

// Flattened: the row, its attributes and their values are read in one body, without a call
// per attribute, which bench/file_bench.cpp shows to cost a tenth to a sixth of an opening.
[[gnu::flatten]] RowScanner::Stop RowScanner::scan(std::size_t from, std::size_t pauseAt) {
    // A refusal stops before the white space in front of what is refused, which the parser
    // counts as part of text there.
    std::size_t clean = from;
    for (std::size_t at = skipSpace(from); at < text_.size(); clean = at, at = skipSpace(at)) {
        if (text_[at] != '<')
            return {clean, Outcome::refused};
        char after = at + 4 < text_.size() ? text_[at + 4] : '\0';
        if (startsWithAt(text_, at, "<ROW") &&
            (isXmlSpace(after) || after == '/' || after == '>')) {
            if (at >= pauseAt)
                return {at, Outcome::paused};
            std::size_t end = readRow(at);
            if (end == npos)
                return {clean, Outcome::refused};
            addRow(at);
            at = end;
        } else if (startsWithAt(text_, at, "</ROWDATA")) {
            std::size_t close = skipSpace(at + 9);
            if (close < text_.size() && text_[close] == '>')
                return {at, Outcome::finished};
            return {clean, Outcome::refused};
        } else {
            std::size_t end = skipMisc(at);
            if (end == npos)
                return {clean, Outcome::refused};
            at = end;
        }
    }
    return {clean, Outcome::refused};
}

}  // namespace table
