/*
 * Finds keys by a linear, case-sensitive scan. An absent key and one stored with an empty text
 * both read as empty, so contains() is what tells them apart.
 */
#include "base/AppState.h"

namespace KorvaneFunctions {

QString ParamList::value(const QString& key) const {
    for (const auto& [k, v] : m_entries)
        if (k == key) return v;
    return QString();
}

bool ParamList::contains(const QString& key) const {
    for (const auto& e : m_entries)
        if (e.first == key) return true;
    return false;
}

void ParamList::set(const QString& key, const QString& value) {
    m_entries.removeIf([&](const auto& e) { return e.first == key; });
    m_entries.append({key, value});
}

}  // namespace KorvaneFunctions
