#include "ui/full_year_date.h"

#include <gtest/gtest.h>

namespace {

// Each locale's short date, with its year in four digits whatever its short form has: two
// digits (en_US, de_DE, it_IT, es_ES, ko_KR), four already (ru_RU, ja_JP, en_CA), and digits
// of another script (ar_SA).
TEST(FullYearDateTest, EveryLocaleWritesTheYearInFourDigits) {
    const struct {
        const char* locale;
        const char* text;  // of 4 July 1888
    } cases[] = {
        {"en_US", "7/4/1888"},    {"de_DE", "04.07.1888"},
        {"it_IT", "04/07/1888"},  {"es_ES", "4/7/1888"},
        {"ko_KR", "1888. 7. 4."}, {"ru_RU", "04.07.1888"},
        {"ja_JP", "1888/07/04"},  {"en_CA", "1888-07-04"},
        {"en_GB", "04/07/1888"},  {"ar_SA", "٤\u200f/٧\u200f/١٨٨٨"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fullYearShortDate(QLocale(QString::fromLatin1(c.locale)), QDate(1888, 7, 4)),
                  QString::fromUtf8(c.text))
            << c.locale;
    }
    EXPECT_EQ(fullYearShortDate(QLocale(QStringLiteral("en_US")), QDate(1988, 7, 4)),
              QStringLiteral("7/4/1988"))
        << "another century, another text";
}

TEST(FullYearDateTest, OnlyShortYearsOutsideQuotesAreWidened) {
    const struct {
        const char* format;
        const char* widened;
    } cases[] = {
        {"M/d/yy", "M/d/yyyy"},       {"d.M.y", "d.M.yyyy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"}, {"d 'yy' MM yy", "d 'yy' MM yyyy"},
        {"d''M yy", "d''M yyyy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withFourDigitYears(QString::fromLatin1(c.format)), QString::fromLatin1(c.widened))
            << c.format;
    }
}

}  // namespace
