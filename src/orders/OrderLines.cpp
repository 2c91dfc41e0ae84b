/*
 * Reads order lines from the database into plain structures holding display-ready text. One
 * function lists the lines of an order in brief; the other loads a single line in full, going from
 * its own row to its raw-material row, then its formulas and its composition. Database nulls are
 * turned into display defaults on the way (0, an empty text, a single space or no value), and
 * which default applies differs from field to field. Nothing is written here.
 */
#include "orders/OrderLines.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"

namespace Orders {

using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Null and empty text both mean no value, but a stored 0 comes back as a value of 0.
std::optional<qint32> intOrNothing(const QVariant& v) {
    if (v.isNull() || v.toString().isEmpty()) return std::nullopt;
    return KorvaneFunctions::CLng(v);
}

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

QList<LigneProduit> ListerLignes(qint32 idcommande) {
    return Trap("FrmCommande.ListerProduits", Propagate, {idcommande}, [&] {
        QList<LigneProduit> out;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM commande_produit WHERE idcommande = ? ORDER BY idproduit;"), {idcommande});
        for (; !rs.Eof(); rs.MoveNext()) {
            LigneProduit l;
            l.idproduit = KorvaneFunctions::CLng(rs.Field("idproduit"));
            l.nomproduit = texte(rs.Field("nomproduit"));
            l.quantite = Manufacturing::FormatQuantite(KorvaneFunctions::CLng(rs.Field("quantitecommandee")));
            // A null weighing is read as 0 first, so a null and a stored 0 both show as the single
            // space below.
            const qint32 pesee = rs.Field("quantitepesee").isNull() ? 0 : KorvaneFunctions::CLng(rs.Field("quantitepesee"));
            l.pesee = pesee == 0 ? QStringLiteral(" ") : Manufacturing::FormatQuantite(pesee);
            l.silolivraison = texte(rs.Field("silolivraison"));
            l.iddepot = intOrNothing(rs.Field("iddepot"));
            out << l;
        }
        return out;
    });
}

std::optional<LigneChargee> LireLigne(qint32 idproduit) {
    return Trap("FrmCommande.ModifProduit", Propagate, {idproduit}, [&]() -> std::optional<LigneChargee> {
        // The inner joins add no column to the result. They make a line whose order or client row
        // is gone yield no record, which becomes nullopt below.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT commande_produit.* FROM commande_produit "
                                                  "INNER JOIN commande ON commande_produit.idcommande = commande.idcommande "
                                                  "INNER JOIN client ON commande.idclient = client.idclient "
                                                  "WHERE commande_produit.idproduit = ?;"),
                                   {idproduit});
        if (rs.Eof()) return std::nullopt;
        LigneChargee l;
        l.nomproduit = texte(rs.Field("nomproduit"));
        l.silolivraison = texte(rs.Field("silolivraison"));
        l.iddepot = intOrNothing(rs.Field("iddepot"));
        l.iddepotdest = intOrNothing(rs.Field("iddepotdest")).value_or(0);
        const qint32 quantite = KorvaneFunctions::CLng(rs.Field("quantitecommandee"));
        l.quantite = QString::number(quantite);
        const qint32 pesee = rs.Field("quantitepesee").isNull() ? 0 : KorvaneFunctions::CLng(rs.Field("quantitepesee"));
        l.quantitePesee = pesee == 0 ? QString() : QString::number(pesee);
        // The stored bag size alone decides between bags and bulk: 25 gives sacs with the text
        // "25", while null or 0 gives bulk with an empty text.
        const qint32 sac = rs.Field("quantitesac").isNull() ? 0 : KorvaneFunctions::CLng(rs.Field("quantitesac"));
        l.sacs = sac != 0;
        l.quantiteSac = l.sacs ? QString::number(sac) : QString();
        const QVariant prix = rs.Field("prixproduit");
        // The tick follows the presence of a price, not its amount: a stored price of 0 sets ceres
        // and leaves the price text empty, while a null clears both.
        l.ceres = !prix.isNull();
        l.prix = l.ceres && prix.toDouble() != 0 ? KorvaneFunctions::CStr(prix.toDouble()) : QString();

        KorvaneData::RecordSet mp = OpenReq(QStringLiteral("SELECT * FROM commande_mp_produit WHERE idproduit = ?;"), {idproduit});
        // Having a commande_mp_produit row is what makes the line a raw material sold as such.
        // Without that row, made means at least one batch allocation in commande_fab; with it,
        // made means its stock operation number is filled in.
        if (mp.Eof()) {
            l.fabrique = KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_fab WHERE idproduit = ?;"), {idproduit}) > 0;
        } else {
            LigneMP m;
            m.nocellule = texte(mp.Field("nocellule"));
            m.nomtechnicien = texte(mp.Field("nomtechnicien"));
            m.siloattente = texte(mp.Field("siloattente"));
            // An empty date leaves the optional unset instead of passing an empty text to
            // StrToDate.
            if (!texte(mp.Field("dateheure")).isEmpty()) m.dateheure = KorvaneData::StrToDate(mp.Field("dateheure"));
            m.stockPasse = !mp.Field("idstockop").isNull();
            l.fabrique = m.stockPasse;
            l.mp = m;
        }

        l.formules.colonnes = 4;
        // NATURAL JOIN matches on all column names the tables share, so adding a column whose name
        // exists in another of these tables silently changes which rows are found.
        KorvaneData::RecordSet f = OpenReq(QStringLiteral("SELECT * FROM commande_formule NATURAL JOIN formule_compo NATURAL JOIN formule "
                                                 "WHERE idproduit = ? ORDER BY idcommandeformule;"),
                                  {idproduit});
        for (; !f.Eof(); f.MoveNext()) {
            const double pourcent = f.Field("pourcentformule").isNull() ? 0 : f.Field("pourcentformule").toDouble();
            const double kg = f.Field("quantiteformule").isNull() ? 0 : f.Field("quantiteformule").toDouble();
            // The order of these values is the order of the row's fields: name, formula
            // composition key, percentage to two decimals, whole kilos, and a last text left
            // empty. A share or weight that is null or 0 shows as a single space.
            l.formules.lignes.append({texte(f.Field("nomformule")), QString::number(KorvaneFunctions::CLng(f.Field("idformulecompo"))),
                                      pourcent > 0 ? KorvaneFunctions::CStr(KorvaneFunctions::Round(pourcent, 2)) : QStringLiteral(" "),
                                      kg > 0 ? QString::number(KorvaneFunctions::CLng(kg)) : QStringLiteral(" "), {}});
        }
        // The shares are worked out against the ordered quantity, so with a quantity of 0 the rows
        // keep the values just read.
        if (quantite > 0 && !l.formules.lignes.isEmpty()) Manufacturing::RecalcFormuleList(l.formules, quantite);

        KorvaneData::RecordSet c = OpenReq(QStringLiteral("SELECT * FROM commande_mp NATURAL JOIN mp WHERE idproduit = ? ORDER BY idcommandemp;"), {idproduit});
        for (; !c.Eof(); c.MoveNext()) {
            Manufacturing::CompoLigne r;
            r.nom = texte(c.Field("nommp"));
            // The tag is the key of the commande_mp row, not of the raw material, so the same
            // material entered twice stays two distinct rows.
            r.tag = QString::number(KorvaneFunctions::CLng(c.Field("idcommandemp")));
            r.pourcent = KorvaneFunctions::CStr(c.Field("pourcentmp").toDouble());
            r.quantite = QString::number(KorvaneFunctions::CLng(c.Field("quantitecommandemp")));
            const QVariant p = c.Field("prixcommandemp");
            r.cellule = p.isNull() ? QString() : KorvaneFunctions::CStr(p.toDouble());
            // Bold marks the presence of an own price, so a stored price of 0 is bold too.
            r.gras = !p.isNull();
            l.compo.lignes << r;
        }
        return l;
    });
}

}  // namespace Orders
