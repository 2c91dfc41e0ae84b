/*
 * Turns loosely typed values into a date-time or a list of texts, choosing the conversion by the
 * type the variant holds. An unsupported type gives nothing rather than an error, though the
 * Compat conversions called here can still raise one.
 */
#include "base/DialogValues.h"

#include "base/Compat.h"

namespace KorvaneFunctions {

std::optional<QDateTime> DateTimeValue(const QVariant& value) {
    // Tested before the type, since a null number would convert to 0 and read as 30/12/1899.
    if (value.isNull() || !value.isValid()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QDate: return value.toDate().startOfDay();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // 43529.5 gives 05/03/2019 at 12:00; a serial out of range raises error 6.
    case QMetaType::Float: return KorvaneFunctions::FromDateSerial(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // Each format must match the whole text, day first: "5/3/2019" fails until "d/M/yyyy",
        // giving 5 March.
        for (const char* format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy H:mm:ss",
                                   "d/M/yyyy H:mm", "d/M/yyyy"}) {
            const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
            if (dt.isValid()) return dt;
        }
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
        if (iso.isValid()) return iso;
        const QDate isoDate = QDate::fromString(text, Qt::ISODate);
        if (isoDate.isValid()) return isoDate.startOfDay();
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// An empty list gives an empty result, not nothing; a lone text is no list.
std::optional<QStringList> TextListValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& v : value.toList()) out << KorvaneFunctions::CStr(v);
    return out;
}

}  // namespace KorvaneFunctions
