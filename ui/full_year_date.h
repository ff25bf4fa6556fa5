#pragma once
// Dates as the desktop's locale writes them in short, but with the year in four digits: a
// short form such as "M/d/yy" cannot tell a birthday of 1888 from one of 1988.

#include <QDate>
#include <QLocale>
#include <QString>

// The date format `format` (QDate::toString's letters) with each one- or two-digit year
// widened to "yyyy": "M/d/yyyy" for "M/d/yy"; four digits stay as they are, and so does
// quoted literal text.
QString withFourDigitYears(const QString& format);

// `date` in `locale`'s short format with four-digit years.
QString fullYearShortDate(const QLocale& locale, QDate date);
