/*
 * Keeps the entries in one list and finds a key by walking it from the start, so a lookup by key
 * takes longer as the list grows. Reads, additions and removals check first and raise a KvError
 * before the list is touched.
 */
#include "base/KeyedList.h"

#include "base/KvError.h"

#include <cmath>

namespace KorvaneFunctions {

namespace {

[[noreturn]] void missingKey() { Raise(Err::InvalidCall, QStringLiteral("Argument ou appel de procédure incorrect")); }

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::UChar: case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

}  // namespace

qsizetype KeyedList::indexOf(const QString& key) const {
    // Entries added without a key all store an empty one; the -1 lets several of them coexist and
    // keeps an empty key from finding the first.
    if (key.isEmpty()) return -1;
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void KeyedList::add(const QVariant& value, const QString& key) {
    if (indexOf(key) >= 0)
        Raise(KorvaneFunctions::Err::DuplicateKey, QStringLiteral("Cette clé est déjà associée à un élément de cette collection"));
    m_entries.append({key, value});
}

QVariant KeyedList::item(qint32 position) const {
    if (position < 1 || position > count()) KorvaneFunctions::RaiseOutOfRange();
    return m_entries[position - 1].value;
}

QVariant KeyedList::item(const QString& key) const {
    const qsizetype i = indexOf(key);
    if (i < 0) missingKey();
    return m_entries[i].value;
}

QVariant KeyedList::item(const QVariant& keyOrPosition) const {
    // A text of digits is still a key: "2" is looked up as a key, the number 2 takes the second
    // entry.
    if (!isNumber(keyOrPosition)) return item(keyOrPosition.toString());
    const double p = std::nearbyint(keyOrPosition.toDouble());  // half to even, as positions were rounded
    // 2.5 becomes 2, and 0.5 becomes 0, which is refused. The negated test also refuses NaN, and
    // it must come before the cast, which is undefined for a double beyond qint32.
    if (!(p >= 1 && p <= count())) KorvaneFunctions::RaiseOutOfRange();
    return item(qint32(p));
}

void KeyedList::remove(qint32 position) {
    if (position < 1 || position > count()) KorvaneFunctions::RaiseOutOfRange();
    m_entries.removeAt(position - 1);
}

void KeyedList::remove(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i < 0) missingKey();
    m_entries.removeAt(i);
}

}  // namespace KorvaneFunctions
