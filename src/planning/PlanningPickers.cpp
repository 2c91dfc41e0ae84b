/*
 * Reads the rows that two pickers show: order lines to place in a trip's compartment, and trips
 * still open. Each record is turned into display texts in column order plus an optional depot for
 * the colour. The order-line listing can stop early and report the faulty line instead of going
 * on.
 */
#include "planning/PlanningPickers.h"

#include "base/Compat.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"

using KorvaneData::OpenReq;
using KorvaneData::RecordSet;

namespace Planning {

namespace {

// The LEFT JOINs keep a line whose order or client is missing; its joined fields come back null,
// which the listing relies on to detect it. The closing space is needed because callers append
// their WHERE directly.
const QString kLignes = QStringLiteral(
    "SELECT cp.idproduit, cp.nomproduit, cp.quantitecommandee, cp.iddepot, commande.idclient, commande.datesouhaitee, "
    "client.nomclient, client.commune FROM commande_produit cp LEFT JOIN commande ON cp.idcommande = commande.idcommande "
    "LEFT JOIN client ON commande.idclient = client.idclient ");

QString pickerText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

LignePicker ligne(const RecordSet& rs) {
    LignePicker l;
    // Cell order is number, "client, town", product, quantity, wished date. The comma stays even
    // when client and town are both null, and a null quantity is shown as 0.
    l.cells << QString::number(KorvaneFunctions::CLng(rs.Field(QStringLiteral("idproduit"))))
            << pickerText(rs.Field(QStringLiteral("nomclient"))) + QStringLiteral(", ") + pickerText(rs.Field(QStringLiteral("commune")))
            << pickerText(rs.Field(QStringLiteral("nomproduit")))
            << Manufacturing::FormatQuantite(rs.Field(QStringLiteral("quantitecommandee")).isNull()
                                                  ? 0
                                                  : KorvaneFunctions::CLng(rs.Field(QStringLiteral("quantitecommandee"))))
            << KorvaneData::StrToFormat(rs.Field(QStringLiteral("datesouhaitee")), QStringLiteral("dd/mm/yyyy"));
    if (!rs.Field(QStringLiteral("iddepot")).isNull()) l.iddepot = KorvaneFunctions::CLng(rs.Field(QStringLiteral("iddepot")));
    return l;
}

}  // namespace

ProduitsAPlanifier ListerProduitsAPlanifier(qint32 idplanning, qint32 nocase) {
    ProduitsAPlanifier out;
    {
        // The IS NOT NULL is essential: in SQL a single null inside a NOT IN set would make the
        // query return no line at all. COALESCE sorts lines without a date as empty text, ahead of
        // the dated ones. The block releases this record set before the second query opens.
        RecordSet rs = OpenReq(kLignes + QStringLiteral("WHERE cp.idproduit NOT IN (SELECT DISTINCT idproduit FROM commande_planning "
                                                        "WHERE idproduit IS NOT NULL) AND cp.statutproduit = '0' "
                                                        "ORDER BY COALESCE(commande.datesouhaitee, ''), cp.idproduit"));
        for (; !rs.Eof(); rs.MoveNext()) {
            // A null client means either no order or an order without client. The lines already
            // read stay in the result, but autresCases remains empty because the second query is
            // not reached.
            if (rs.Field(QStringLiteral("idclient")).isNull()) {
                out.sansCommande = KorvaneFunctions::CLng(rs.Field(QStringLiteral("idproduit")));
                return out;
            }
            out.aPlanifier << ligne(rs);
        }
    }
    // Membership is tested over all compartments of the trip but one. With nocase 3, a line loaded
    // in both 1 and 3 is still listed, and just once, while a line loaded in 3 alone is not.
    RecordSet rs = OpenReq(kLignes + QStringLiteral("WHERE cp.idproduit IN (SELECT DISTINCT idproduit FROM commande_planning "
                                                    "WHERE idplanning = ? AND nocase <> ?) ORDER BY cp.idproduit"),
                           {idplanning, nocase});
    for (; !rs.Eof(); rs.MoveNext()) out.autresCases << ligne(rs);
    return out;
}

QString MessageSansCommande(qint32 idproduit) {
    return QStringLiteral("Problème avec le produit commandé n°%1 : pas de commande trouvée").arg(idproduit);
}

QList<LignePicker> ListerPlanningsOuverts() {
    QList<LignePicker> out;
    // Fields are read below by position, so the order of this SELECT matters. The truck is field 4
    // but the third cell, and the driver is field 2 but the fourth. A trip with a null status
    // fails the comparison and is left out.
    RecordSet rs = OpenReq(QStringLiteral("SELECT p.idplanning, p.dateheureplanning, p.nomchauffeur, p.iddepot, camion.nomcamion "
                                          "FROM planning p LEFT JOIN camion ON p.idcamion = camion.idcamion "
                                          "WHERE p.statutplanning <> '2' ORDER BY p.dateheureplanning, p.idplanning"));
    for (; !rs.Eof(); rs.MoveNext()) {
        LignePicker l;
        l.cells << QString::number(KorvaneFunctions::CLng(rs.Field(0)))
                << KorvaneData::StrToFormat(rs.Field(1), QStringLiteral("ddd dd mmm yyyy hh:nn")) << pickerText(rs.Field(4))
                << pickerText(rs.Field(2));
        if (!rs.Field(3).isNull()) l.iddepot = KorvaneFunctions::CLng(rs.Field(3));
        out << l;
    }
    return out;
}

}  // namespace Planning
