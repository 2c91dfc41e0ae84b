#pragma once
// An ordered list whose entries are reached by position (from 1) or by a text
// key. Keys are compared ignoring case, each present at most once.
#include <QList>
#include <QString>
#include <QVariant>

namespace KorvaneFunctions {

class KeyedList {
public:
    qint32 count() const { return qint32(m_entries.size()); }
    // Adds at the end; a key already present is a failure (nothing added).
    // An empty key adds an entry reachable by position only.
    void add(const QVariant& value, const QString& key = QString());
    // A position outside 1..count is a failure (index out of range).
    QVariant item(qint32 position) const;
    // A missing key is a failure (invalid call).
    QVariant item(const QString& key) const;
    // A number reads by position (rounded), anything else by key.
    QVariant item(const QVariant& keyOrPosition) const;
    void remove(qint32 position);
    void remove(const QString& key);

private:
    qsizetype indexOf(const QString& key) const;

    struct Entry {
        QString key;
        QVariant value;
    };
    QList<Entry> m_entries;
};

}  // namespace KorvaneFunctions
