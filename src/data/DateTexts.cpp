#include "data/DateTexts.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"

namespace KorvaneData {

using KorvaneFunctions::ArgList;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// The parts of a stored date text, checked; no value when it is none.
struct DateParts {
    int year, month, day, hour, minute, second;
};
std::optional<DateParts> readDateParts(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QString s = ValueText(value);
    const qsizetype len = s.size();
    if (len < 4 || len > 14 || len % 2 != 0) return std::nullopt;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    auto part = [&](int from, int size, int missing) {
        if (len < from + size) return missing;
        int v = 0;
        for (int i = from; i < from + size; ++i) v = v * 10 + (s.at(i).unicode() - u'0');
        return v;
    };
    const DateParts p{part(0, 4, 0), part(4, 2, 1), part(6, 2, 1), part(8, 2, 0), part(10, 2, 0), part(12, 2, 0)};
    // Years below 100 are not dates for the original's date type either.
    if (p.year < 100 || !QDate::isValid(p.year, p.month, p.day) || !QTime::isValid(p.hour, p.minute, p.second)) return std::nullopt;
    return p;
}

// A stored date text as the workstation's local time; no value when it is none.
std::optional<QDateTime> readDateText(const QVariant& value) {
    const std::optional<DateParts> p = readDateParts(value);
    if (!p) return std::nullopt;
    return QDateTime(QDate(p->year, p->month, p->day), QTime(p->hour, p->minute, p->second));
}

void requireValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) KorvaneFunctions::Raise(KorvaneFunctions::ErrInvalidUseOfNull, QStringLiteral("Utilisation incorrecte de Null"));
}

}  // namespace

QDateTime FallbackDate() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }

QString ValueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    return KorvaneFunctions::CStr(value);
}

qint32 ValueWhole(const QVariant& value) { return value.isNull() ? 0 : KorvaneFunctions::CLng(value); }

QString DateToStr(const QDateTime& d, quint8 n) {
    return Trap("KorvaneData.DateToStr", Propagate, {d, n}, [&] {
        if (!d.isValid()) KorvaneFunctions::Raise(KorvaneFunctions::Err::TypeMismatch, QStringLiteral("Date invalide"));
        return d.toString(QStringLiteral("yyyyMMddHHmm")).left(n);
    });
}

QDateTime StrToDate(const QVariant& value) {
    return Trap("KorvaneData.StrToDate", Propagate, {value}, [&] { return readDateText(value).value_or(FallbackDate()); });
}

QString StrToFormat(const QVariant& value, const QString& pattern) {
    return Trap("KorvaneData.StrToFormat", Propagate, [&] { return ArgList{value, pattern}; }, [&] {
        // Shown as written: not through the workstation's time zone, which
        // has no such time in the hour skipped when summer time starts.
        const std::optional<DateParts> p = readDateParts(value);
        if (!p) return QString();
        // The day, and the day and time, as lists and exports show them,
        // thousands at a time: written directly. The short year only for a
        // date that exists, as the general format would write it.
        const bool shortYear = pattern == QLatin1String("dd/mm/yy Hh:Nn");
        const bool withTime = shortYear || pattern == QLatin1String("dd/mm/yyyy Hh:Nn");
        if ((withTime || pattern == QLatin1String("dd/mm/yyyy")) &&
            (!shortYear || (QDate::isValid(p->year, p->month, p->day) && QTime::isValid(p->hour, p->minute, p->second)))) {
            // Into a buffer, made a text once.
            char16_t out[24];
            int n = 0;
            const auto two = [&](int v) {
                out[n++] = char16_t(u'0' + v / 10);
                out[n++] = char16_t(u'0' + v % 10);
            };
            two(p->day);
            out[n++] = u'/';
            two(p->month);
            out[n++] = u'/';
            if (shortYear) {
                two(p->year % 100);
            } else {
                // 100 to 9999 (readDateParts): three or four digits.
                if (p->year >= 1000) out[n++] = char16_t(u'0' + p->year / 1000);
                out[n++] = char16_t(u'0' + p->year / 100 % 10);
                two(p->year % 100);
            }
            if (withTime) {
                out[n++] = u' ';
                two(p->hour);
                out[n++] = u':';
                two(p->minute);
            }
            return QString(reinterpret_cast<const QChar*>(out), n);
        }
        return KorvaneFunctions::Format(QDateTime(QDate(p->year, p->month, p->day), QTime(p->hour, p->minute, p->second), Qt::UTC),
                                        pattern);
    });
}

bool IsStrDate(const QVariant& value) {
    return Trap("KorvaneData.IsStrDate", Propagate, {value}, [&] { return readDateParts(value).has_value(); });
}

QString SQLEsc(const QVariant& value, const KorvaneData::Dialect& dialect) {
    return Trap("KorvaneData.SQLEsc", Propagate, {value}, [&] {
        requireValue(value);
        return dialect.escapeText(ValueText(value));
    });
}

QString SQLDec(const QVariant& value) {
    return Trap("KorvaneData.SQLDec", Propagate, {value}, [&] {
        requireValue(value);
        QString s = ValueText(value);
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        return s;
    });
}

}  // namespace KorvaneData
