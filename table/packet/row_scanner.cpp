#include "row_scanner.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"
#include "xml_text.h"

namespace table {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool startsWithAt(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Bytes that may stand in an attribute name the scanner checks no further: ASCII letters,
// digits, "_", "-" and "."; a name holding any byte from 0x80 is checked whole.
constexpr bool isPlainNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The offset of the `quote` that closes the value starting at `at`, npos when there is
// none. Sets `rawSpace` when the value holds a tab, line feed or carriage return, and
// `references` when it holds "&" or "<". Values are short and many, so where the processor
// can, sixteen bytes are looked at in one step.
std::size_t valueEnd(std::string_view text, std::size_t at, char quote, bool& rawSpace,
                     bool& references) {
    unsigned found = 0;  // 1: raw space, 2: "&" or "<"
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8(quote), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                  tab = _mm_set1_epi8('\t'), lineFeed = _mm_set1_epi8('\n'),
                  carriageReturn = _mm_set1_epi8('\r');
    for (; at + 16 <= text.size(); at += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        auto quoteMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quotes)));
        auto markup = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, amp), _mm_cmpeq_epi8(bytes, lt))));
        auto space = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lineFeed)),
                         _mm_cmpeq_epi8(bytes, carriageReturn))));
        unsigned before = quoteMask == 0 ? 0xFFFFu : (quoteMask & (0u - quoteMask)) - 1;
        found |= ((space & before) != 0 ? 1u : 0u) | ((markup & before) != 0 ? 2u : 0u);
        if (quoteMask != 0) {
            rawSpace = (found & 1) != 0;
            references = (found & 2) != 0;
            return at + static_cast<std::size_t>(std::countr_zero(quoteMask));
        }
    }
#endif
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == quote) {
            rawSpace = (found & 1) != 0;
            references = (found & 2) != 0;
            return at;
        }
        if (c == '&' || c == '<')
            found |= 2;
        else if (c == '\t' || c == '\n' || c == '\r')
            found |= 1;
    }
    return npos;
}

}  // namespace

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

std::size_t RowScanner::readRow(std::size_t at) {
    attributes_.clear();
    std::size_t i = at + 4;  // past "<ROW"
    auto byteAt = [&](std::size_t k) { return k < text_.size() ? text_[k] : '\0'; };
    while (true) {
        std::size_t next = skipSpace(i);
        char c = byteAt(next);
        if (c == '/')
            return byteAt(next + 1) == '>' ? next + 2 : npos;
        if (c == '>')
            break;
        if (next == i)
            return npos;  // attributes are separated by white space
        std::size_t nameEnd = next;
        bool plain = true;
        while (nameEnd < text_.size() &&
               (isPlainNameByte(static_cast<unsigned char>(text_[nameEnd])) ||
                static_cast<unsigned char>(text_[nameEnd]) >= 0x80)) {
            plain &= isPlainNameByte(static_cast<unsigned char>(text_[nameEnd]));
            ++nameEnd;
        }
        std::string_view name = text_.substr(next, nameEnd - next);
        bool nameStart =
            !name.empty() && !isAsciiDigit(name[0]) && name[0] != '-' && name[0] != '.';
        if (!nameStart || (!plain && !isXmlName(name)))
            return npos;
        std::size_t equals = skipSpace(nameEnd);
        if (byteAt(equals) != '=')
            return npos;
        std::size_t open = skipSpace(equals + 1);
        char quote = byteAt(open);
        if (quote != '"' && quote != '\'')
            return npos;
        Attribute attribute{name, {}, false, false};
        std::size_t close =
            valueEnd(text_, open + 1, quote, attribute.rawSpace, attribute.references);
        if (close == npos)
            return npos;
        attribute.value = text_.substr(open + 1, close - open - 1);
        attributes_.push_back(attribute);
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

std::string_view RowScanner::normalised(std::string_view raw) {
    // As XML reads an attribute: a line break (CR LF, CR or LF) and a tab each become a blank.
    normalised_.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            ++i;
        normalised_.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    }
    return normalised_;
}

void RowScanner::addRow(std::size_t at) {
    if (builder_ == nullptr)
        return;
    builder_->beginRow(at);
    for (const Attribute& a : attributes_) {
        builder_->addRowAttribute(a.name, a.rawSpace ? normalised(a.value) : a.value, a.references);
    }
}

RowScanner::Stop RowScanner::scan(std::size_t from, std::size_t pauseAt) {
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
