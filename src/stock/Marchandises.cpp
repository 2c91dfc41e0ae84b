/*
 * Reads the marchandise table sorted by name and filters it in memory, because the comparison
 * relies on NormalizeText, which the SQL does not apply.
 */
#include "stock/Marchandises.h"

#include "base/TextUtils.h"
#include "data/SqlRunner.h"

namespace Stock {

QList<Marchandise> ListerMarchandises(const QString& recherche) {
    const QString cle = KorvaneFunctions::NormalizeText(recherche);
    QList<Marchandise> list;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idmarchandise, nommarchandise, niveaumarchandise FROM marchandise ORDER BY nommarchandise");
    for (; !rs.Eof(); rs.MoveNext()) {
        Marchandise m{rs.Field("idmarchandise").toInt(), rs.Field("nommarchandise").toString(),
                      rs.Field("niveaumarchandise").toString()};
        // A search that normalises to nothing, such as blanks alone, keeps every row.
        if (cle.isEmpty() || KorvaneFunctions::NormalizeText(m.nom).contains(cle)) list << m;
    }
    KorvaneData::CloseRs(rs);
    return list;
}

}  // namespace Stock
