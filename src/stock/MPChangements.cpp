/*
 * Reads the waiting composition and value versions in one sorted query and folds them into one row
 * per date and raw material.
 */
#include "stock/MPChangements.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"

namespace Stock {

QList<ChangementMP> ChangementsEnAttente() {
    return KorvaneFunctions::Trap("AppData.ChangementsEnAttente", KorvaneFunctions::Propagate, {}, [&] {
        QList<ChangementMP> rows;
        // The left joins keep versions whose raw material is gone. Sorting by idmp after the name
        // keeps two raw materials of the same name apart.
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT mpcv.dateapplication AS dateapplication, mpcv.idmp AS idmp, mp.nommp AS nommp, 'compo' AS typech "
                           "FROM mp_compo_version mpcv LEFT JOIN mp ON mpcv.idmp = mp.idmp "
                           "UNION SELECT mpvv.dateapplication, mpvv.idmp, mp.nommp, 'val' "
                           "FROM mp_val_version mpvv LEFT JOIN mp ON mpvv.idmp = mp.idmp "
                           "ORDER BY dateapplication, nommp, idmp, typech;"));
        // A row is added only when the date or id changes, so this relies on the query's order:
        // "compo" then "val" for 20240301 and id 7 give one row with both flags set.
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString date = rs.Field(QStringLiteral("dateapplication")).toString();
            const qint32 idmp = KorvaneData::ValueWhole(rs.Field(QStringLiteral("idmp")));
            const bool compo = rs.Field(QStringLiteral("typech")).toString() == QLatin1String("compo");
            // Both kinds of one date and raw material come one after the other.
            if (rows.isEmpty() || rows.last().dateapplication != date || rows.last().idmp != idmp)
                rows.append({date, idmp, rs.Field(QStringLiteral("nommp")).toString(), false, false});
            (compo ? rows.last().compo : rows.last().val) = true;
        }
        KorvaneData::CloseRs(rs);
        return rows;
    });
}

}  // namespace Stock
