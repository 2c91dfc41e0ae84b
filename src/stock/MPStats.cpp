/*
 * Totals what the order lines of a period asked for, from the ordered raw materials and the
 * exchange operations. readLines builds the subquery that picks the lines, and the public
 * functions run it alone or place it inside an IN of their own query. Their own values are bound
 * ahead of the subquery's, because their placeholders come first in the text.
 */
#include "stock/MPStats.h"

#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"

namespace Stock {

namespace {

// The order lines of the period as a subquery, its values bound.
struct Lines {
    // Inseparable from params: one value per "?", in the order of the text.
    QString sql;
    QVariantList params;
};

Lines readLines(const PeriodeCommandes& p) {
    Lines l;
    // The date test in the WHERE drops lines without an order, despite the LEFT JOIN.
    l.sql = QStringLiteral("SELECT cp.idproduit FROM commande_produit cp LEFT JOIN commande ON cp.idcommande = commande.idcommande WHERE ");
    if (p.iddepot != 0) {
        l.sql += QStringLiteral("cp.iddepot = ? AND ");
        l.params << p.iddepot;
    }
    // Stored date-times "yyyymmddhhnn": the day after the end, at midnight, bounds the period.
    l.sql += QStringLiteral("commande.datesouhaitee >= ? AND commande.datesouhaitee < ?");
    // For 1 to 31 March 2024 the bounds are "202403010000" and "202404010000": an order wished at
    // "202403312359" counts, one at midnight on 1 April does not.
    l.params << p.debut.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000")
             << p.fin.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000");
    return l;
}

qint64 somme(const QString& sql, const QVariantList& params) {
    return KorvaneData::GetTotal(sql, params);
}

}  // namespace

QList<qint32> LignesCommandesPeriode(const PeriodeCommandes& p) {
    return KorvaneFunctions::Trap("AppData.LignesCommandesPeriode", KorvaneFunctions::Propagate, {p.debut, p.fin, p.iddepot}, [&] {
        const Lines l = readLines(p);
        QList<qint32> ids;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(l.sql + QStringLiteral(" ORDER BY cp.idproduit;"), l.params);
        for (; !rs.Eof(); rs.MoveNext()) ids << KorvaneData::ValueWhole(rs.Field(0));
        KorvaneData::CloseRs(rs);
        return ids;
    });
}

qint64 QuantiteCommandeeMP(const PeriodeCommandes& p, qint32 idmp) {
    return KorvaneFunctions::Trap("AppData.QuantiteCommandeeMP", KorvaneFunctions::Propagate, {idmp}, [&] {
        const Lines l = readLines(p);
        return somme(QStringLiteral("SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idmp = ? AND idproduit IN (") + l.sql +
                         QStringLiteral(");"),
                     QVariantList{idmp} + l.params);
    });
}

QuantitesCereale QuantitesCerealeCommandee(const PeriodeCommandes& p, qint32 idechangemp) {
    return KorvaneFunctions::Trap("AppData.QuantitesCerealeCommandee", KorvaneFunctions::Propagate, {idechangemp}, [&] {
        const Lines l = readLines(p);
        // Used in both sums below, each time ahead of the lines' subquery, which is why
        // idechangemp is bound first in both.
        const QString mps = QStringLiteral("SELECT idmp FROM echange_compo WHERE idechangemp = ?");
        QuantitesCereale q;
        q.commandee = somme(QStringLiteral("SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idmp IN (") + mps +
                                QStringLiteral(") AND idproduit IN (") + l.sql + QStringLiteral(");"),
                            QVariantList{idechangemp} + l.params);
        q.echange = somme(QStringLiteral("SELECT SUM(eo.quantiteop) FROM echange_op eo JOIN echange_client ec ON eo.idechange = ec.idechange "
                                         "WHERE ec.idmp IN (") +
                              mps + QStringLiteral(") AND eo.idproduit IN (") + l.sql + QStringLiteral(");"),
                          QVariantList{idechangemp} + l.params);
        // With 1200 ordered and 1500 exchanged this gives -300; the sign is kept.
        q.sansEchange = q.commandee - q.echange;
        return q;
    });
}

}  // namespace Stock
