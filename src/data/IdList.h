#pragma once
// Whole-number keys written into an IN (...) list: a window that shows many
// records reads their details in one statement instead of one per record.
// Only for numbers (keys read from the database, parsed numbers): they cannot
// change what the statement does.
#include "base/Compat.h"
#include "data/SqlRunner.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace KorvaneData {

// "3,8,12"; "NULL" for no key, so that "IN (NULL)" matches nothing.
inline QString IdList(const QList<qint32>& ids) {
    QStringList out;
    out.reserve(ids.size());
    for (qint32 id : ids) out << QString::number(id);
    return out.isEmpty() ? QStringLiteral("NULL") : out.join(QLatin1Char(','));
}

// The keys as IN lists of at most `size` each: the rows of a set of any size
// in one statement per slice, within the engines' limits on a statement.
inline QStringList IdSlices(const QList<qint32>& ids, qsizetype size = IdSliceSize) {
    QStringList slices;
    for (qsizetype i = 0; i < ids.size(); i += size) slices << IdList(ids.mid(i, size));
    return slices;
}

// The first column of every row as whole numbers, NULLs left out (where
// ListFromReq gives one empty text for no row).
inline QSet<qint32> IdsFromReq(const QString& sql, const QVariantList& params = {}) {
    QSet<qint32> out;
    KorvaneData::RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext())
        if (!rs.Field(0).isNull()) out.insert(KorvaneFunctions::CLng(rs.Field(0)));
    CloseRs(rs);
    return out;
}

}  // namespace KorvaneData
