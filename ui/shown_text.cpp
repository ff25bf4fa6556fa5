#include "shown_text.h"

#include <QTextBoundaryFinder>

namespace {

// The short name of the bidirectional control `c`, or null for any other character.
const char16_t* controlName(char16_t c) {
    switch (c) {
        case u'\u202A':
            return u"LRE";
        case u'\u202B':
            return u"RLE";
        case u'\u202C':
            return u"PDF";
        case u'\u202D':
            return u"LRO";
        case u'\u202E':
            return u"RLO";
        case u'\u2066':
            return u"LRI";
        case u'\u2067':
            return u"RLI";
        case u'\u2068':
            return u"FSI";
        case u'\u2069':
            return u"PDI";
        case u'\u200E':
            return u"LRM";
        case u'\u200F':
            return u"RLM";
        case u'\u061C':
            return u"ALM";
        default:
            return nullptr;
    }
}

// Where a text longer than kShownLength is cut: at the last grapheme boundary at or before
// kShownLength, or at the last boundary between code points when a single character with
// its marks fills it all.
qsizetype cutPosition(QStringView text) {
    const QStringView head = text.first(kShownLength + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head.data(), head.size());
    graphemes.setPosition(kShownLength);
    if (!graphemes.isAtBoundary() && graphemes.toPreviousBoundary() > 0)
        return graphemes.position();
    return text[kShownLength - 1].isHighSurrogate() ? kShownLength - 1 : kShownLength;
}

}  // namespace

QString withVisibleControls(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (const char16_t* name = controlName(c.unicode())) {
            shown += u'\u27E8';
            shown += QStringView(name);
            shown += u'\u27E9';
        } else {
            shown += c;
        }
    }
    return shown;
}

QString shownText(QStringView text) {
    if (text.size() <= kShownLength)
        return withVisibleControls(text);
    return withVisibleControls(text.first(cutPosition(text))) + u'\u2026';
}

std::string_view shownBytes(std::string_view bytes, bool utf16) {
    // Four bytes a code point at most in UTF-8, two bytes a code unit in UTF-16, so the
    // prefix holds kShownLength + 1 code units even after its end is trimmed.
    constexpr std::size_t kHead = 4 * (kShownLength + 2);
    if (bytes.size() <= kHead)
        return bytes;
    if (utf16)
        return bytes.substr(0, kHead);
    std::size_t end = kHead;
    std::size_t lead = end;
    while (lead > end - 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > end - 4 && lead > 0) {
        const auto first = static_cast<unsigned char>(bytes[lead - 1]);
        const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (lead - 1 + length > end)
            end = lead - 1;
    }
    return bytes.substr(0, end);
}
