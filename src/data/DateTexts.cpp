#include "data/DateTexts.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"

namespace KorvaneData {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Parses a stored date text; no value when it is none. A text only
// formatted again takes it as it is written (UTC: no conversion through the
// workstation's time zone, which would also move an hour skipped by summer
// time).
std::optional<QDateTime> readDateText(const QVariant& value, Qt::TimeSpec spec = Qt::LocalTime) {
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
    const int year = part(0, 4, 0);
    const QDate date(year, part(4, 2, 1), part(6, 2, 1));
    const int hour = part(8, 2, 0), minute = part(10, 2, 0), second = part(12, 2, 0);
    // Years below 100 are not dates for the original's date type either.
    if (year < 100 || !date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second), spec);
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
    return Trap("KorvaneData.StrToFormat", Propagate, {value, pattern}, [&] {
        const auto dt = readDateText(value, Qt::UTC);
        return dt ? KorvaneFunctions::Format(*dt, pattern) : QString();
    });
}

bool IsStrDate(const QVariant& value) {
    return Trap("KorvaneData.IsStrDate", Propagate, {value}, [&] { return readDateText(value, Qt::UTC).has_value(); });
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
