#include "data/DateTexts.h"

#include "shell/AppState.h"
#include "shell/ErrorHandler.h"
#include "shell/KvError.h"

#include <cmath>

namespace KorvaneData {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

const char* const kMonthNames[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                     "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Parses a stored date text; no value when it is none.
std::optional<QDateTime> readDateText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QString s = ValueText(value);
    const qsizetype len = s.size();
    if (len < 4 || len > 14 || len % 2 != 0) return std::nullopt;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    auto part = [&](int from, int size, int missing) { return len >= from + size ? s.mid(from, size).toInt() : missing; };
    const int year = part(0, 4, 0);
    const QDate date(year, part(4, 2, 1), part(6, 2, 1));
    const int hour = part(8, 2, 0), minute = part(10, 2, 0), second = part(12, 2, 0);
    // Years below 100 are not dates for the original's date type either.
    if (year < 100 || !date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second));
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The display pattern's codes: d, dd, m, mm, mmmm, yy, yyyy, h, hh, n, nn, s, ss
// (letters in either case); any other character, or a run of a code letter of
// another length, is copied.
QString formatDate(const QDateTime& dt, const QString& pattern) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c) ++run;
        const QString literal = pattern.mid(i, run);
        i += run;
        switch (c.unicode()) {
        case 'd': out += run == 1 ? QString::number(d.day()) : run == 2 ? twoDigits(d.day()) : literal; break;
        case 'm':
            out += run == 1   ? QString::number(d.month())
                   : run == 2 ? twoDigits(d.month())
                   : run == 4 ? QString::fromUtf8(kMonthNames[d.month() - 1])
                              : literal;
            break;
        case 'y':
            out += run == 2 ? twoDigits(d.year() % 100) : run == 4 ? QString::number(d.year()) : literal;
            break;
        case 'h': out += run == 1 ? QString::number(t.hour()) : run == 2 ? twoDigits(t.hour()) : literal; break;
        case 'n': out += run == 1 ? QString::number(t.minute()) : run == 2 ? twoDigits(t.minute()) : literal; break;
        case 's': out += run == 1 ? QString::number(t.second()) : run == 2 ? twoDigits(t.second()) : literal; break;
        default: out += literal;
        }
    }
    return out;
}

void requireValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) qv::Raise(qv::Err::TypeMismatch, QStringLiteral("Utilisation incorrecte de Null"));
}

}  // namespace

QDateTime FallbackDate() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }

QString ValueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double v = value.toDouble();
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
        return QString::number(v, 'g', 15).toUpper().replace(QLatin1Char('.'), KorvaneFunctions::DecimalSeparator);
    }
    case QMetaType::Float: {
        const float v = value.toFloat();
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e7f) return QString::number(qint64(v));
        return QString::number(v, 'g', 7).toUpper().replace(QLatin1Char('.'), KorvaneFunctions::DecimalSeparator);
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default: return value.toString();
    }
}

QString DateToStr(const QDateTime& d, quint8 n) {
    return Trap("KorvaneData.DateToStr", Propagate, {d, n}, [&] {
        if (!d.isValid()) qv::Raise(qv::Err::TypeMismatch, QStringLiteral("Date invalide"));
        return d.toString(QStringLiteral("yyyyMMddHHmm")).left(n);
    });
}

QDateTime StrToDate(const QVariant& value) {
    return Trap("KorvaneData.StrToDate", Propagate, {value}, [&] { return readDateText(value).value_or(FallbackDate()); });
}

QString StrToFormat(const QVariant& value, const QString& pattern) {
    return Trap("KorvaneData.StrToFormat", Propagate, {value, pattern}, [&] {
        const auto dt = readDateText(value);
        return dt ? formatDate(*dt, pattern) : QString();
    });
}

bool IsStrDate(const QVariant& value) {
    return Trap("KorvaneData.IsStrDate", Propagate, {value}, [&] { return readDateText(value).has_value(); });
}

QString SQLEsc(const QVariant& value, SqlDialectKind dialect) {
    return Trap("KorvaneData.SQLEsc", Propagate, {value}, [&] {
        requireValue(value);
        QString s = ValueText(value);
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Only MySQL reads a backslash as an escape inside quotes.
        if (dialect == SqlDialectKind::MySQL) s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return s;
    });
}

QString SQLEsc(const QVariant& value) { return SQLEsc(value, CurrentDialectKind()); }

QString SQLDec(const QVariant& value) {
    return Trap("KorvaneData.SQLDec", Propagate, {value}, [&] {
        requireValue(value);
        QString s = ValueText(value);
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        return s;
    });
}

}  // namespace KorvaneData
