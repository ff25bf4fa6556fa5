#include "cell_text.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include "full_year_date.h"
#include "store/kinds/decimal_kind.h"
#include "store/kinds/float_kind.h"
#include "store/kinds/kind_table.h"
#include "text/encoding.h"

namespace {

using table::DisplayForm;
using table::TFieldType;
using table::Variant;

// The locale's time format with seconds and without a time zone: "HH:mm:ss" in Russian.
QString timeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString dateText(const QLocale& locale, const table::Date& date) {
    return fullYearShortDate(locale, QDate(date.year, date.month, date.day));
}

QString timeText(const QLocale& locale, const table::Time& time) {
    return locale.toString(QTime(time.hour, time.minute, time.second, time.millisecond),
                           timeFormat(locale));
}

// The decimal with all its digits, in the locale's signs: "-1234,50" in Russian.
QString decimalText(const QLocale& locale, const table::Decimal& decimal) {
    QString text = QString::fromStdString(table::decimal_kind::toString(decimal));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    if (text.startsWith(QLatin1Char('-')))
        text.replace(0, 1, locale.negativeSign());
    return text;
}

// The first line of a note's bytes: UTF-16LE for a wide note; else UTF-8 when they are, and
// windows-1251 when they are not.
QString noteText(table::NoteText encoding, std::string_view bytes) {
    const QString text =
        QString::fromStdString(table::noteAsUtf8(bytes, encoding == table::NoteText::utf16le));
    // Compiled once: the grid asks for a note's text on every paint of its cell.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    const qsizetype end = text.indexOf(lineEnd);
    return end < 0 ? text : text.left(end);
}

// "52 байта": the size, with the word in the form Russian gives that number (1 байт, 2 байта,
// 5 байт, 12 байт, 22 байта).
QString sizeText(std::size_t size) {
    const std::size_t lastTwo = size % 100, last = size % 10;
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return QString::number(size) + (few ? QStringLiteral(" байта") : QStringLiteral(" байт"));
}

// `bytes` are the value's first, of `size` in all.
QString bytesText(const table::FieldKind& kind, std::string_view bytes, std::size_t size) {
    if (kind.display == DisplayForm::note)
        return noteText(kind.note, bytes);
    if (kind.display == DisplayForm::picture)
        return QStringLiteral("(изображение, %1)").arg(sizeText(size));
    return QStringLiteral("(данные, %1)").arg(sizeText(size));
}

}  // namespace

QString cellText(TFieldType type, const Variant& value) {
    const table::FieldKind& kind = table::fieldKind(type);
    // A value not of the field's kind (null) is shown as it is.
    if (value.type() != kind.kind->value)
        return QString::fromStdString(value.toString());
    const QLocale locale = QLocale::system();
    switch (kind.display) {
        case DisplayForm::flag:
            return value.boolean() ? QStringLiteral("Да") : QStringLiteral("Нет");
        case DisplayForm::date:
            return dateText(locale, value.date());
        case DisplayForm::time:
            return timeText(locale, value.time());
        case DisplayForm::dateTime:
            return dateText(locale, value.dateTime().date) + QLatin1Char(' ') +
                   timeText(locale, value.dateTime().time);
        case DisplayForm::decimal:
            return decimalText(locale, value.decimal());
        case DisplayForm::money:
            return locale.toCurrencyString(value.real(), QString(),
                                           table::float_kind::kMoneyDecimals);
        case DisplayForm::note:
        case DisplayForm::picture:
        case DisplayForm::data:
            return bytesText(kind, value.bytes().data, value.bytes().data.size());
        case DisplayForm::asHeld:
            break;
    }
    return QString::fromStdString(value.toString());
}

QString cellTextOfHead(TFieldType type, std::string_view head, std::size_t size) {
    const table::FieldKind& kind = table::fieldKind(type);
    if (kind.kind->cell == table::CellForm::bytes)
        return bytesText(kind, head, size);
    return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
}
