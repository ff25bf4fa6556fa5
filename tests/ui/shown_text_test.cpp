// What the window shows of a text it did not write: cut short without breaking a character,
// and with its bidirectional controls made visible.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "ui/shown_text.h"

namespace {

QString repeated(const QString& piece, qsizetype times) {
    return piece.repeated(times);
}

// The limit counts UTF-16 units, and the cut moves back to the nearest character boundary. An
// emoji starting at unit kShownLength - 1 has only its first half inside, so it goes entirely and
// one unit less than the limit remains; a letter goes along with an accent that falls outside. A
// single letter with endless marks has no earlier boundary but the start, so there the cut falls
// at the limit itself.
TEST(ShownText, CutsAfterTheLimitBetweenCharactersAndMarksTheCut) {
    const QString a = QStringLiteral("a");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
    const QString ellipsis = QStringLiteral("\u2026");
    const struct {
        const char* what;
        QString text;
        // The ellipsis comes on top of the limit. Names replace controls after the cut, so
        // kShownLength controls grow to five times as many units.
        QString shown;
    } cases[] = {
        {"empty", "", ""},
        {"at the limit", repeated(a, kShownLength), repeated(a, kShownLength)},
        {"one past it", repeated(a, kShownLength + 1), repeated(a, kShownLength) + ellipsis},
        {"far past it", repeated(a, 100'000), repeated(a, kShownLength) + ellipsis},
        {"Cyrillic", repeated(QStringLiteral("Я"), 1000),
         repeated(QStringLiteral("Я"), kShownLength) + ellipsis},
        {"a surrogate pair across the limit", repeated(a, kShownLength - 1) + emoji + a,
         repeated(a, kShownLength - 1) + ellipsis},
        {"surrogate pairs only", repeated(emoji, 1000),
         repeated(emoji, kShownLength / 2) + ellipsis},
        {"a letter whose accent is past the limit",
         repeated(a, kShownLength - 1) + QStringLiteral("e\u0301") + a,
         repeated(a, kShownLength - 1) + ellipsis},
        {"one letter with marks past the limit",
         QStringLiteral("e") + repeated(QStringLiteral("\u0301"), 1000),
         QStringLiteral("e") + repeated(QStringLiteral("\u0301"), kShownLength - 1) + ellipsis},
        {"lines", QStringLiteral("first\nsecond"), QStringLiteral("first\nsecond")},
        {"a control is marked after the cut", repeated(QStringLiteral("\u202E"), kShownLength + 5),
         repeated(QStringLiteral("⟨RLO⟩"), kShownLength) + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text), c.shown) << c.what;
}

TEST(ShownText, ShowsEveryBidirectionalControlAsItsNameAndNothingElse) {
    const struct {
        char16_t control;
        const char* name;
    } controls[] = {{u'\u202A', "LRE"}, {u'\u202B', "RLE"}, {u'\u202C', "PDF"}, {u'\u202D', "LRO"},
                    {u'\u202E', "RLO"}, {u'\u2066', "LRI"}, {u'\u2067', "RLI"}, {u'\u2068', "FSI"},
                    {u'\u2069', "PDI"}, {u'\u200E', "LRM"}, {u'\u200F', "RLM"}, {u'\u061C', "ALM"}};
    for (const auto& c : controls) {
        // At nine units the text stays below the limit, so both functions must give the same
        // result: for LRE, "+7⟨LRE⟩123-45".
        const QString text = QStringLiteral("+7") + QChar(c.control) + QStringLiteral("123-45");
        const QString shown = QStringLiteral("+7⟨%1⟩123-45").arg(QLatin1String(c.name));
        EXPECT_EQ(shownText(text), shown) << c.name;
        EXPECT_EQ(withVisibleControls(text), shown) << c.name;
    }
    // Other invisible or right-to-left characters are no controls of direction.
    const QString others = QStringLiteral("\u200B\u200D\u2060\u05D0\u0627 \u202F\u2028x");
    // U+200D, U+2028 and U+202F directly adjoin marked controls, so a range check one code point
    // too wide fails here.
    EXPECT_EQ(shownText(others), others);
    EXPECT_EQ(withVisibleControls(QStringLiteral("\u202Egnp.exe")), QStringLiteral("⟨RLO⟩gnp.exe"));
}

TEST(ShownText, MessagesAreNeverCut) {
    // The control follows a thousand digits, so marking has to reach far beyond where a cell's
    // text would end.
    const QString message =
        QStringLiteral("'%1\u202E' is not a valid Integer value for the field 'ID'")
            .arg(repeated(QStringLiteral("1"), 1000));
    EXPECT_EQ(withVisibleControls(message),
              QStringLiteral("'%1⟨RLO⟩' is not a valid Integer value for the field 'ID'")
                  .arg(repeated(QStringLiteral("1"), 1000)));
}

// The bytes kept decode to more than the limit, whatever their kind, and end on a boundary
// of the encoding.
TEST(ShownBytes, KeepsEnoughWholeCharactersForTheCut) {
    const std::string ascii(100'000, 'a');
    const std::string cyrillic = QStringLiteral("Я").repeated(50'000).toStdString();
    const std::string fourBytes =
        QString::fromUtf8("\xF0\x9F\x98\x80").repeated(20'000).toStdString();
    for (const std::string* bytes : {&ascii, &cyrillic, &fourBytes}) {
        // Zero to three leading one-byte letters shift every later sequence, so a cut at a fixed
        // byte would land at each position inside a four-byte character.
        for (std::size_t shift = 0; shift < 4; ++shift) {
            // A named string, because the view returned may point into it and is read until the
            // end of the loop body.
            const std::string shifted = std::string(shift, 'b') + *bytes;
            const std::string_view head = shownBytes(shifted, false);
            ASSERT_LT(head.size(), shifted.size());
            const QString text = QString::fromUtf8(head.data(), qsizetype(head.size()));
            // Strictly more than the limit: a text of exactly kShownLength units would look
            // complete and get no ellipsis.
            EXPECT_GT(text.size(), kShownLength);
            // A split sequence decodes to U+FFFD, which encodes back to different bytes.
            EXPECT_EQ(text.toStdString(), std::string(head)) << "a sequence was split";
        }
    }
    const std::string small = "короткое значение";
    EXPECT_EQ(shownBytes(small, false), small);
    const std::u16string wide(10'000, u'Я');
    // The flag true goes with UTF-16 bytes, two per unit: 20,000 here. An odd size would split a
    // unit.
    const std::string_view wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    const std::string_view wideHead = shownBytes(wideBytes, true);
    EXPECT_EQ(wideHead.size() % 2, 0u);
    EXPECT_GT(qsizetype(wideHead.size() / 2), kShownLength);
}

}  // namespace
