#include "full_year_date.h"

QString withFourDigitYears(const QString& format) {
    QString widened;
    widened.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;  // '' inside or outside quotes toggles twice: a literal quote
            widened += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('y')) {
            widened += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format[i + run] == QLatin1Char('y'))
            ++run;
        widened += run <= 2 ? QStringLiteral("yyyy") : format.mid(i, run);
        i += run;
    }
    return widened;
}

QString fullYearShortDate(const QLocale& locale, QDate date) {
    // The grid asks for a date's text on every paint of its cell: the format is worked out
    // once for each locale in turn.
    // QLocale's comparison builds no string, as its name() would on every cell.
    thread_local QLocale cached;
    thread_local QString format;
    if (format.isEmpty() || locale != cached) {
        cached = locale;
        format = withFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    }
    return locale.toString(date, format);
}
