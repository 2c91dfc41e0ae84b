#pragma once
// Whole-number ids as the text of IN lists, a slice at a time: a report reads
// the rows of a set of any size in one statement per slice instead of one per id.
#include <QList>
#include <QString>
#include <QStringList>

namespace KorvaneData {

inline QStringList IdSlices(const QList<qint32>& ids, qsizetype size = 500) {
    QStringList slices;
    for (qsizetype i = 0; i < ids.size(); i += size) {
        QStringList numbers;
        for (qint32 id : ids.mid(i, size)) numbers << QString::number(id);
        slices << numbers.join(QLatin1Char(','));
    }
    return slices;
}

}  // namespace KorvaneData
