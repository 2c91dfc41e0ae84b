#pragma once
// A query's rows as "a|b|c" texts, NULL spelled out, for comparing a whole
// table's state in one expectation.
#include "data/SqlRunner.h"

#include <QStringList>

namespace qvtest {

inline QStringList RowsOf(const QString& sql, const QVariantList& params = {}) {
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, params);
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i)
            fields << (rs.Field(i).isNull() ? QStringLiteral("NULL") : rs.Field(i).toString());
        out << fields.join(QLatin1Char('|'));
    }
    KorvaneData::CloseRs(rs);
    return out;
}

}  // namespace qvtest
