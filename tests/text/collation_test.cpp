/*
 * Checks which locale orders the names and how that order behaves. The first tests turn a Windows
 * locale id, or the environment's variables, into a locale name, where "" stands for none in
 * particular. Such a name and a strength give a Collation, whose compare is then tried on Russian
 * and Latin words. The last tests cover its summaries, short byte strings that stand for a text
 * and must never go down while the texts go up. A text may have no summary, which the tests accept
 * for some characters and rule out for ordinary names.
 */
#include "text/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scoped_environment.h"

namespace table {
namespace {

using test_support::ScopedEnvironment;

TEST(CollationTest, WindowsLocaleIdsMapToTheirLocaleAndAnythingElseToNone) {
    struct Case {
        const char* id;
        const char* locale;
    };
    // An id counts only when the whole string matches: a space, a sign, a hex prefix or a decimal
    // part around 1049 gives no locale. The last id does not fit in 32 bits and must not wrap
    // round to a known one.
    const Case cases[] = {
        {"1049", "ru_RU"}, {"1033", "en_US"}, {"1031", "de_DE"},
        {"1058", "uk_UA"}, {"9999", ""},      {"0", ""} /* ICU's root: the user's default */,
        {"", ""},          {"ru", ""},        {" 1049", ""},
        {"1049 ", ""},     {"+1049", ""},     {"-1049", ""},
        {"0x419", ""},     {"1049.0", ""},    {"99999999999", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localeOfWindowsId(c.id), c.locale) << '"' << c.id << '"';
}

TEST(CollationTest, TheDesktopLocaleIsTheFirstOfLcAllLcCollateAndLangThatIsSet) {
    struct Case {
        std::optional<std::string> all, collate, lang;
        const char* locale;
    };
    // An empty variable counts as unset, so "" in LC_ALL lets de_DE through. C is a setting like
    // others: it wins over de_DE and yields no locale. What follows a dot or an @ is cut off.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {"ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ru_RU"},
        {std::nullopt, "de_DE.UTF-8", "en_US.UTF-8", "de_DE"},
        {"", "de_DE", "en_US.UTF-8", "de_DE"},
        {std::nullopt, std::nullopt, "sv_SE.ISO-8859-1", "sv_SE"},
        {std::nullopt, std::nullopt, "sr_RS@latin", "sr_RS"},
        {"C", "de_DE.UTF-8", std::nullopt, ""},
        {"C.UTF-8", std::nullopt, std::nullopt, ""},
        {"POSIX", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Lives for one case only. A nullopt unsets the variable, so the machine's own settings
        // cannot decide a case.
        ScopedEnvironment environment(
            {{"LC_ALL", c.all}, {"LC_COLLATE", c.collate}, {"LANG", c.lang}});
        EXPECT_EQ(desktopCollationLocale(), c.locale)
            << c.all.value_or("-") << " / " << c.collate.value_or("-") << " / "
            << c.lang.value_or("-");
    }
}

TEST(CollationTest, CaseSensitiveTellsCaseApartAndCaseBlindDoesNot) {
    auto sensitive = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    auto blind = Collation::of("ru_RU", Collation::Strength::caseBlind);
    // By code point А (U+0410) comes before а (U+0430), so a result below zero shows the locale's
    // order and not that of the bytes.
    EXPECT_LT(sensitive->compare("анна", "Анна"), 0);
    EXPECT_EQ(blind->compare("анна", "Анна"), 0);
    // With ё weighed as е the second letters decide, and ж comes before л.
    EXPECT_LT(blind->compare("ёж", "ель"), 0) << "Ё sorts as Е";
    EXPECT_LT(blind->compare("Ёлка", "жук"), 0) << "Ё sorts as Е";
    EXPECT_NE(blind->compare("елка", "ёлка"), 0) << "but an accent still counts";
    EXPECT_LT(sensitive->compare("Яна", "Zoe"), 0) << "Russian puts Cyrillic first";
    // With no locale named, Latin comes before Cyrillic, the reverse of the Russian order above.
    EXPECT_LT(Collation::of("", Collation::Strength::caseSensitive)->compare("Zoe", "Яна"), 0);
    EXPECT_EQ(Collation::of("ru_RU", Collation::Strength::caseSensitive), sensitive)
        << "one collation per locale and strength";
}

// Characters the summaries know and some they do not: Latin, Cyrillic (with й and ё, both
// precomposed and as a letter and a combining mark), letters of other scripts, digits,
// punctuation, a control character and a byte that is not UTF-8.
const std::vector<std::string> kPieces = {
    "a",  "A",    "b",    "z", "Z", "ä", "Ä",         "ø",         "å",         "ch", "c", "h",
    "ß",  "е",    "ё",    "Ё", "Е", "и", "й",         "и\xcc\x86", "е\xcc\x88", "я",  "Я", "ж",
    " ",  "-",    "'",    "0", "9", "é", "e\xcc\x81", "ő",         "ı",         "İ",  "ğ", "Ω",
    "中", "\x01", "\xff", "ĳ", "ǆ", "Ǆ", "ї",         "Ґ",         "l·l"};

// Joins 0 to 21 pieces, so a text may be empty or longer than the 16 bytes of a summary.
std::string randomText(std::mt19937& random) {
    std::string text;
    for (std::size_t n = random() % 22; n > 0; --n)
        text += kPieces[random() % kPieces.size()];
    return text;
}

// The property the engine relies on: put in a collation's order (its ties by code point),
// texts never have summaries that go down, in every locale tried, for both strengths.
TEST(CollationTest, SummariesNeverContradictTheCollation) {
    for (const char* locale : {"", "ru_RU", "en_US", "de_DE", "da_DK", "cs_CZ", "sv_SE", "tr_TR",
                               "fr_CA", "hu_HU", "uk_UA", "sr_RS"}) {
        for (auto strength : {Collation::Strength::caseSensitive, Collation::Strength::caseBlind}) {
            auto collation = Collation::of(locale, strength);
            // The fixed seed gives each locale and strength the same texts, and a failure can be
            // repeated.
            std::mt19937 random(7);
            std::vector<std::string> texts;
            for (int i = 0; i < 3000; ++i)
                texts.push_back(randomText(random));
            // Texts that compare equal, such as "a" and "A" when case-blind, still need one fixed
            // order, so their bytes decide.
            std::sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
                int c = collation->compare(a, b);
                return c != 0 ? c < 0 : a < b;
            });
            std::string before;
            // Starts empty, which is less than any summary, so the first one passes.
            std::vector<unsigned char> last, summary(16);
            std::size_t summarised = 0;
            for (const std::string& text : texts) {
                // A text without a summary is passed over, and the next summary is compared with
                // the last one made.
                if (!collation->summarise(text, summary.data(), summary.size()))
                    continue;
                ++summarised;
                // Equal summaries are allowed: different texts may share one, and only a step down
                // breaks the rule.
                ASSERT_LE(last, summary)
                    << locale << ": \"" << before << "\" before \"" << text << '"';
                last = summary;
                before = text;
            }
            // Without this the test would pass even if summarise refused every text.
            EXPECT_GT(summarised, 100u) << locale;
        }
    }
}

TEST(CollationTest, SummariesKnowLatinAndCyrillicNamesAndNotOtherScripts) {
    auto collation = Collation::of("ru_RU", Collation::Strength::caseSensitive);
    unsigned char summary[16];
    for (const char* name : {"Анна Смирнова", "Фёдор Ёлкин", "Katherine O'Hara-Smith", "Ärger Zoë",
                             "Йосиф", "Łukasz Wiśniewski", "0123 456-78"})
        EXPECT_TRUE(collation->summarise(name, summary, sizeof summary)) << name;
    // Letters followed by a combining mark are refused, although the precomposed Й of "Йосиф"
    // above is accepted.
    for (const char* name : {"中村", "e\xcc\x81", "и\xcc\x86", "tab\there", "\xff"})
        EXPECT_FALSE(collation->summarise(name, summary, sizeof summary)) << name;
    // Danish weighs "aa" as one letter, å: its summaries leave a out.
    auto danish = Collation::of("da_DK", Collation::Strength::caseSensitive);
    EXPECT_FALSE(danish->summarise("Aagaard", summary, sizeof summary));
    // Leaving out one letter does not cost Danish its other summaries: this name has no a.
    EXPECT_TRUE(danish->summarise("Jensen", summary, sizeof summary));
}

}  // namespace
}  // namespace table
