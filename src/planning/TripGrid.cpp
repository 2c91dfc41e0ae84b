/*
 * Reads one trip from the database and lays it out as grid rows: one per load, and one for each
 * truck compartment left empty. LireTrip reads the trip with its truck, then its loads sorted by
 * compartment. readLoads gathers the details of all those loads into one LoadReading, which
 * loadRow and its helpers look up while each row is built. A load placed beyond the truck's last
 * compartment stops the reading with NeedsRepair and the ids ReparerCase works from. ReparerCase
 * and InverseCase are the functions here that write, each in a transaction that locks the trip's
 * row before its update.
 */
#include "planning/TripGrid.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/ManufacturingData.h"
#include "planning/TripActions.h"

#include <QHash>
#include <QSet>

#include <cstdlib>
#include <optional>

using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneData::ValueWhole;

namespace Planning {

namespace {

// Icons of the grid's image list.
enum Icon : int { AFaire = 0, Fait = 1, Probleme = 2, SansMobile = 3, EnAttente = 4, EnvoiTraite = 5 };

const QString kLf = QStringLiteral("\n");

// A NULL column becomes an empty text, so comparing it with a status such as "2" simply fails and
// needs no separate null test.
QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Gives two lines, for example "Case 3" above "12,5 t" for 12500 kg where decimals take a comma. A
// capacity that is missing or unreadable arrives here as 0 and shows as "0 t".
GridCell compartmentCell(qint32 nocase, qint32 capacite) {
    GridCell c;
    c.text = QStringLiteral("Case %1").arg(nocase) + kLf + Tonnes(capacite) + QStringLiteral(" t");
    return c;
}

// The row carries a compartment number but no load, product or client id: those cells stay without
// text, which is what sets it apart from a row built by loadRow.
GridRow emptyCompartmentRow(qint32 nocase, qint32 capacite) {
    GridRow r;
    r[ColNoCase].text = QString::number(nocase);
    r[ColCase] = compartmentCell(nocase, capacite);
    r[ColIdProduit].singleLine = true;
    return r;
}

// An unknown or empty status falls through to AFaire, so a line that was never sent shows as still
// to do.
int sendingIcon(const QString& statutenvoi) {
    if (statutenvoi == QLatin1String("1")) return EnAttente;
    if (statutenvoi == QLatin1String("2")) return EnvoiTraite;
    if (statutenvoi == QLatin1String("3")) return Probleme;
    if (statutenvoi == QLatin1String("4")) return Fait;
    return AFaire;
}

// What the rows show beyond the load's own columns, read for all the trip's
// loads at once: a statement per kind of detail, not one per load.
struct Lot {
    // Stays false when only fab_mp lines were found for the batch. Such a batch still counts for
    // weighings and stock in fillBatchCells, but not for its silo or its depot colour.
    bool lu = false;  // a fab row (its lines may outlive it)
    QVariant silo, couleur;
    bool nonConforme = false;
    // Numbers of fab_mp lines without a weighed quantity and without a stock reference. Both stay
    // 0 for a batch that has no line at all.
    qint32 nonPesees = 0, horsStock = 0;
};
// Filled by readLoads before any row is built, except limiteSacBig and changements: productText
// and LireTrip fill those two on first need, which is why the structure is passed to loadRow as
// non-const. A key missing from one of the hashes means that no row was found for it.
struct LoadReading {
    QSet<qint32> clientsStno, produitsStno;
    QHash<qint32, QString> supplements;  // idproduit → " + supplémentation"; none without
    std::optional<qint32> limiteSacBig;
    QHash<qint32, QList<qint32>> fabs;  // idproduit → its batches, increasing
    QHash<qint32, double> alloue;       // idproduit → sum of its allocations
    QHash<qint32, Lot> lots;            // idfab
    QHash<qint32, std::pair<QVariant, QVariant>> mp;  // idproduit → siloattente, idstockop
    QHash<qint32, QList<QVariant>> fabricables;       // idproduit → distinct formule.fabricable
    QSet<QString> ofEnAttente;                        // numof
    QHash<qint32, qint32> bl;                         // idclient → idbl
    QHash<qint32, QString> sms;                       // idproduit → suivi
    QHash<qint32, QString> numerosSms;                // idclient
    QHash<QString, QString> changements;
};

QString numof(const RecordSet& l, qint32 idproduit) {
    return QString::number(ValueWhole(l.Field(QStringLiteral("idcommande")))) + QLatin1Char('-') + QString::number(idproduit);
}

// Walks the loads several times, so every pass ends with MoveFirst: LireTrip goes on reading the
// same record set from its first row. With no load it returns an empty reading before any IN list
// is built, as an empty list would not be valid SQL.
LoadReading readLoads(RecordSet& l, qint32 idplanning, const TripOptions& o) {
    LoadReading lu;
    QList<qint32> produits, clients;
    for (l.MoveFirst(); !l.Eof(); l.MoveNext()) {
        produits << ValueWhole(l.Field(QStringLiteral("idproduit")));
        if (!l.Field(QStringLiteral("idclient")).isNull()) clients << ValueWhole(l.Field(QStringLiteral("idclient")));
    }
    l.MoveFirst();
    if (produits.isEmpty()) return lu;
    const QString enProduits = KorvaneData::IdList(produits);
    lu.clientsStno = Clients::ClientsCDCSTNO(clients);
    // Only the products whose client is in clientsStno are looked up; loadRow tests the client
    // first as well, so the others need no answer.
    QList<qint32> produitsDesClientsStno;
    for (l.MoveFirst(); !l.Eof(); l.MoveNext())
        if (!l.Field(QStringLiteral("idclient")).isNull() && lu.clientsStno.contains(ValueWhole(l.Field(QStringLiteral("idclient")))))
            produitsDesClientsStno << ValueWhole(l.Field(QStringLiteral("idproduit")));
    l.MoveFirst();
    lu.produitsStno = Clients::ProduitsCDCSTNO(produitsDesClientsStno);
    lu.supplements = KorvaneData::GetProduitSupplements(produits, false, false).texts;

    QList<qint32> tousLots;
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT idproduit, idfab, quantite FROM commande_fab WHERE idproduit IN (") + enProduits +
                                QStringLiteral(") ORDER BY idproduit, idfab"));
         !rs.Eof(); rs.MoveNext()) {
        const qint32 idproduit = ValueWhole(rs.Field(0));
        // Summed before the test on the batch: an allocation row with no idfab adds its quantity
        // without adding a batch. A product with only such rows stays out of fabs and is treated
        // as having no batch.
        lu.alloue[idproduit] += rs.Field(2).isNull() ? 0.0 : KorvaneFunctions::CDbl(rs.Field(2));
        if (rs.Field(1).isNull()) continue;
        QList<qint32>& f = lu.fabs[idproduit];
        const qint32 idfab = ValueWhole(rs.Field(1));
        // Comparing with the last batch is enough to drop duplicates, because the rows come sorted
        // by product, then by batch. Without that ORDER BY the same number could be listed twice
        // in the cell.
        if (f.isEmpty() || f.last() != idfab) f << idfab;
        if (!tousLots.contains(idfab)) tousLots << idfab;
    }
    if (!tousLots.isEmpty()) {
        const QString enLots = KorvaneData::IdList(tousLots);
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT fab.idfab, fab.siloattente, fab.conforme, depot.couleurdepot FROM fab "
                                                   "LEFT JOIN depot ON fab.iddepot = depot.iddepot WHERE fab.idfab IN (") +
                                    enLots + QStringLiteral(")"));
             !rs.Eof(); rs.MoveNext()) {
            // The entry is created on first access, and the statement on fab_mp below completes
            // the same one. A batch found by neither statement has no entry, and fillBatchCells
            // leaves it out of its checks.
            Lot& lot = lu.lots[ValueWhole(rs.Field(0))];
            lot.lu = true;
            lot.silo = rs.Field(1);
            lot.nonConforme = texte(rs.Field(2)) == QLatin1String("2");
            lot.couleur = rs.Field(3);
        }
        // One row per batch with both counts, so the lines themselves are not fetched. A batch
        // with three lines, one of them not weighed, gives 1 in the first count.
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT idfab, SUM(CASE WHEN quantitepesee IS NULL THEN 1 ELSE 0 END), "
                                                   "SUM(CASE WHEN idstockop IS NULL THEN 1 ELSE 0 END) FROM fab_mp WHERE idfab IN (") +
                                    enLots + QStringLiteral(") GROUP BY idfab"));
             !rs.Eof(); rs.MoveNext()) {
            Lot& lot = lu.lots[ValueWhole(rs.Field(0))];
            lot.nonPesees = ValueWhole(rs.Field(1));
            lot.horsStock = ValueWhole(rs.Field(2));
        }
    }
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT idproduit, siloattente, idstockop FROM commande_mp_produit WHERE idproduit IN (") +
                                enProduits + QStringLiteral(")"));
         !rs.Eof(); rs.MoveNext())
        lu.mp.insert(ValueWhole(rs.Field(0)), {rs.Field(1), rs.Field(2)});
    // The left joins keep a formula that no longer exists as a NULL value. It then counts as a
    // distinct answer of its own, which matters to fabricable().
    for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT cf.idproduit, f.fabricable FROM commande_formule cf "
                                               "LEFT JOIN formule_compo fc ON cf.idformulecompo = fc.idformulecompo "
                                               "LEFT JOIN formule f ON fc.idformule = f.idformule WHERE cf.idproduit IN (") +
                                enProduits + QStringLiteral(")"));
         !rs.Eof(); rs.MoveNext())
        lu.fabricables[ValueWhole(rs.Field(0))] << rs.Field(1);

    // The batches the production program may still be making, for the lines without one.
    QVariantList ofs;
    // One question mark per number, since the numbers are bound as parameters rather than written
    // into the statement: three lines give "?,?,?". Both lists must grow together.
    QStringList marques;
    for (l.MoveFirst(); !l.Eof(); l.MoveNext()) {
        const qint32 idproduit = ValueWhole(l.Field(QStringLiteral("idproduit")));
        // The same two tests as the first branches of fillBatchCells: a line with a batch or a raw
        // material does not reach the lookup in ofEnAttente there, so it is not searched for.
        if (lu.fabs.contains(idproduit) || lu.mp.contains(idproduit)) continue;
        ofs << numof(l, idproduit);
        marques << QStringLiteral("?");
    }
    l.MoveFirst();
    if (!ofs.isEmpty())
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT numof FROM fab WHERE numof IN (") + marques.join(QLatin1Char(',')) +
                                        QStringLiteral(") AND quantitefab > quantitedest"),
                                    ofs);
             !rs.Eof(); rs.MoveNext())
            lu.ofEnAttente.insert(texte(rs.Field(0)));

    for (RecordSet rs = OpenReq(QStringLiteral("SELECT idclient, idbl FROM bl WHERE idplanning = ? AND idclient IS NOT NULL ORDER BY idbl"),
                                {idplanning});
         !rs.Eof(); rs.MoveNext())
        lu.bl.insert(ValueWhole(rs.Field(0)), ValueWhole(rs.Field(1)));  // the first of each client stays
    // loadRow makes the same test before it fills the SMS cell. If only one of the two changed,
    // rows would show an SMS state that was not read.
    if (!o.smsExpediteur.isEmpty()) {
        // The latest SMS of each line: one that failed does not hide the one sent after it.
        for (RecordSet rs = OpenReq(QStringLiteral("SELECT idproduit, suivi FROM planning_sms WHERE idplanning = ? ORDER BY idsms DESC"),
                                    {idplanning});
             !rs.Eof(); rs.MoveNext())
            if (!lu.sms.contains(ValueWhole(rs.Field(0)))) lu.sms.insert(ValueWhole(rs.Field(0)), texte(rs.Field(1)));
        lu.numerosSms = Clients::GetClientsSMSNumbers(clients);
    }
    return lu;
}

// The line cannot be manufactured when all its formulas say so.
bool fabricable(const LoadReading& lu, qint32 idproduit) {
    // The values are distinct, so a single "0" means that every formula says no. {0} gives false;
    // {0, 1}, {0, NULL} and a line without any formula give true.
    const QList<QVariant> valeurs = lu.fabricables.value(idproduit);
    return !(valeurs.size() == 1 && texte(valeurs.first()) == QLatin1String("0"));
}

QString clientText(const RecordSet& l) {
    const qint32 idclient = ValueWhole(l.Field(QStringLiteral("idclient")));
    // The client comes through a left join, so noclient is also NULL when the client's row is
    // gone. The cell then falls back on the number kept by the order, for example "Client n°42".
    if (l.Field(QStringLiteral("noclient")).isNull()) return QStringLiteral("Client n°%1").arg(idclient);
    QString t = texte(l.Field(QStringLiteral("nomclient"))) + kLf;
    const QString adresse = texte(l.Field(QStringLiteral("adresse")));
    if (!adresse.isEmpty()) t += adresse + kLf;
    t += texte(l.Field(QStringLiteral("codepostal"))) + QLatin1Char(' ') + texte(l.Field(QStringLiteral("commune")));
    if (!l.Field(QStringLiteral("nomcommercial")).isNull())
        t += kLf + QStringLiteral("Commercial : ") + texte(l.Field(QStringLiteral("nomcommercial")));
    return t;
}

// Builds three lines: the product with its supplements, the ordered quantity with sack and silo,
// then the weighed quantity. For example 5000 ordered in sacks of 25 for silo S1, with a limit
// above 25, gives "5000 kg (sac 25 kg) dans S1" as the second line.
QString productText(const RecordSet& l, qint32 idproduit, bool stno, LoadReading& lu) {
    QString t = stno ? QStringLiteral("[STNO] ") : QString();
    t += texte(l.Field(QStringLiteral("nomproduit"))) + lu.supplements.value(idproduit);
    t += kLf + QString::number(ValueWhole(l.Field(QStringLiteral("quantitecommandee")))) + QStringLiteral(" kg");
    const qint32 sac = ValueWhole(l.Field(QStringLiteral("quantitesac")));
    if (sac != 0) {
        // The option is read at the first load that has a sack size and kept for the following
        // ones; a trip without sacks does not read it. A size equal to the limit is still a "sac",
        // only a larger one is a "BB".
        if (!lu.limiteSacBig) lu.limiteSacBig = KorvaneFunctions::CLng(KorvaneData::GetBaseOption(QStringLiteral("LimiteSacBig"), QString()));
        t += (sac > *lu.limiteSacBig ? QStringLiteral(" (BB ") : QStringLiteral(" (sac ")) + QString::number(sac) + QStringLiteral(" kg)");
    }
    const QString silo = texte(l.Field(QStringLiteral("silolivraison")));
    if (!silo.isEmpty()) t += QStringLiteral(" dans ") + silo;
    const qint32 pesee = ValueWhole(l.Field(QStringLiteral("quantitepesee")));
    t += kLf + (pesee != 0 ? QString::number(pesee) + QStringLiteral(" kg") : QStringLiteral("pas de pesée"));
    return t;
}

// Columns 8 and 11 to 13 and 16: batches, weighings, stock, sending.
void fillBatchCells(GridRow& r, const RecordSet& l, qint32 idproduit, const TripOptions& o, const LoadReading& lu) {
    // Three cases follow, in this order: the line has batches, there is nothing to make or a raw
    // material is delivered as such, or a batch is still to be made. The first returns early, so
    // batches win over a formula that says the line cannot be made.
    const qint32 commande = ValueWhole(l.Field(QStringLiteral("quantitecommandee")));
    const QString statutenvoi = texte(l.Field(QStringLiteral("statutenvoi")));
    const QList<qint32> fabs = lu.fabs.value(idproduit);
    if (!fabs.isEmpty()) {
        QStringList numeros;
        // The batches that still exist, in increasing order; the distinct
        // depot colours among them (no depot is one of them).
        QList<const Lot*> lots;
        for (qint32 idfab : fabs) {
            numeros << QString::number(idfab);
            const auto it = lu.lots.constFind(idfab);
            // The list points into lu.lots. That holds because lu is const here and nothing is
            // inserted while the pointers are in use.
            if (it != lu.lots.constEnd()) lots << &it.value();
        }
        // The first silo found, in increasing batch number, is the one shown, even when later
        // batches wait in another.
        for (const Lot* lot : lots)
            if (lot->lu && !lot->silo.isNull()) {
                r[ColSiloChargement].text = texte(lot->silo);
                break;
            }
        QSet<qint32> couleurs;
        bool sansCouleur = false;
        for (const Lot* lot : lots) {
            if (!lot->lu) continue;
            if (lot->couleur.isNull()) sansCouleur = true;
            else couleurs.insert(ValueWhole(lot->couleur));
        }
        std::optional<qint32> couleur;
        // The cell is coloured only when all the batches that still exist share one depot colour.
        // Colours {3, 3} give colour 3; {3, 5}, or 3 with a batch that has no depot colour, give
        // none.
        if (couleurs.size() == 1 && !sansCouleur) couleur = KorvaneData::PaletteColor(*couleurs.constBegin());
        const qint32 alloue = KorvaneFunctions::CLng(lu.alloue.value(idproduit));
        r[ColFab].color = couleur;
        // Batches whose allocations add up to 0 show as still to do, without their numbers.
        if (alloue != 0) {
            r[ColFab].text = numeros.join(kLf);
            r[ColFab].icon = IconeAllocation(alloue, commande);
        } else {
            r[ColFab].icon = AFaire;
        }
        if (o.avecPyxolde) r[ColEnvoiFab] = {QStringLiteral("Pyxolde"), sendingIcon(statutenvoi)};
        int pesee = Fait;
        qint32 horsStock = 0;
        for (const Lot* lot : lots)
            if (lot->nonPesees > 0) pesee = AFaire;
        // Comes after the loop on missing weighings on purpose: a batch marked as not conforming
        // turns the icon to Probleme even when another one is still to be weighed.
        for (const Lot* lot : lots) {
            if (lot->nonConforme) pesee = Probleme;
            horsStock += lot->horsStock;
        }
        r[ColPesee].icon = pesee;
        r[ColStock].icon = horsStock == 0 ? Fait : AFaire;
        return;
    }
    const auto mp = lu.mp.constFind(idproduit);
    if (commande == 1 || !fabricable(lu, idproduit)) {
        // Nothing to make.
        if (o.avecPyxolde) r[ColEnvoiFab].text = QStringLiteral("Pyxolde");
    } else if (mp != lu.mp.constEnd()) {
        // A raw material delivered as such from stock.
        if (o.avecPyxolde) r[ColEnvoiFab].text = QStringLiteral("Pyxolde");
        r[ColSiloChargement].text = texte(mp->first);
        const int conforme =
            Manufacturing::ProduitMPConforme(l.Field(QStringLiteral("quantitecommandee")), l.Field(QStringLiteral("quantitepesee")));
        // Any answer other than 1 or 2 gives -1 instead of one of the icons listed in Icon.
        r[ColPesee].icon = conforme == 1 ? Fait : conforme == 2 ? Probleme : -1;
        r[ColStock].icon = mp->second.isNull() ? AFaire : Fait;
    } else {
        // A batch still to make; the production program's own may be waiting.
        if (o.avecPyxolde) r[ColEnvoiFab] = {QStringLiteral("Pyxolde"), sendingIcon(statutenvoi)};
        r[ColFab].icon = lu.ofEnAttente.contains(numof(l, idproduit)) ? EnAttente : AFaire;
    }
}

GridRow loadRow(const RecordSet& l, const TripOptions& o, bool& vidangeObligatoire, LoadReading& lu) {
    GridRow r;
    const qint32 idproduit = ValueWhole(l.Field(QStringLiteral("idproduit")));
    const QVariant idclientValue = l.Field(QStringLiteral("idclient"));
    const qint32 idclient = ValueWhole(idclientValue);
    r[ColIdCommandePlanning].text = QString::number(ValueWhole(l.Field(QStringLiteral("idcommandeplanning"))));
    r[ColIdClient].text = idclientValue.isNull() ? QString() : QString::number(idclient);
    r[ColNoCase].text = QString::number(ValueWhole(l.Field(QStringLiteral("nocase"))));
    r[ColIdProduit].text = QString::number(idproduit);
    r[ColIdProduit].singleLine = true;
    if (!l.Field(QStringLiteral("couleurdepot")).isNull())
        r[ColIdProduit].color = KorvaneData::PaletteColor(ValueWhole(l.Field(QStringLiteral("couleurdepot"))));

    const bool clientStno = !idclientValue.isNull() && lu.clientsStno.contains(idclient);
    const bool produitStno = clientStno && lu.produitsStno.contains(idproduit);
    // Only ever set to true: the caller passes the same flag for every load, so one load that
    // requires full emptying is enough for the whole trip, whatever loads come after it.
    if (clientStno && produitStno) vidangeObligatoire = true;
    r[ColClient].text = (clientStno ? QStringLiteral("[STNO] ") : QString()) + clientText(l);
    if (clientStno) {
        r[ColClient].color = KorvaneData::PaletteColor(2);
        r[ColClient].bold = true;
    }
    r[ColFormule].text = productText(l, idproduit, produitStno, lu);
    for (auto [col, field] : {std::pair{ColOrdreChargement, "ordrechargement"}, std::pair{ColOrdreLivraison, "ordrelivraison"}}) {
        const qint32 ordre = ValueWhole(l.Field(QString::fromLatin1(field)));
        r[col].text = ordre == 0 ? QString() : QString::number(ordre);
    }
    fillBatchCells(r, l, idproduit, o, lu);

    const auto bl = lu.bl.constFind(idclient);
    if (bl != lu.bl.constEnd()) {
        r[ColBL] = {QString::number(bl.value()), Fait};
    } else if (ValueWhole(l.Field(QStringLiteral("quantitepesee"))) != 0) {
        // Reached only when the client has no note: a weighed line shows that its note is still to
        // be made, and a line not weighed yet leaves the cell as it was.
        r[ColBL].icon = AFaire;
    }
    if (!o.smsExpediteur.isEmpty()) {
        const auto sms = lu.sms.constFind(idproduit);
        if (sms == lu.sms.constEnd()) {
            // No SMS recorded for this line on the trip: the icon tells a client without a number
            // from one that can still be sent a message.
            r[ColSMS].icon = lu.numerosSms.value(idclient).isEmpty() ? SansMobile : AFaire;
        } else {
            const QString& suivi = sms.value();
            if (suivi == QLatin1String("0")) r[ColSMS].icon = AFaire;
            else if (suivi == QLatin1String("1")) r[ColSMS].icon = Fait;
            else if (suivi == QLatin1String("2")) r[ColSMS].icon = EnAttente;
            else if (suivi == QLatin1String("3")) r[ColSMS].icon = Probleme;
        }
    }
    return r;
}

}  // namespace

// Gives exactly one value per compartment, whatever the text holds, so LireTrip can index the list
// by compartment number. With 4 compartments, "8000,,6000" gives 8000, 0, 6000, 0, and entries
// beyond the fourth are ignored.
QList<qint32> Capacites(const QString& capacites, qint32 nbcases, bool* illisible) {
    const QStringList pieces = capacites.split(QLatin1Char(','));
    QList<qint32> out;
    for (qint32 n = 0; n < nbcases; ++n) {
        const QString entree = n < pieces.size() ? pieces[n].trimmed() : QString();
        const std::optional<qint32> kg = entree.isEmpty() ? 0 : KorvaneData::CapaciteKg(entree);
        // An empty entry is a plain 0; only one that CapaciteKg cannot read raises the flag. The
        // flag is not reset here, so the caller has to start it at false.
        if (!kg && illisible) *illisible = true;
        out << kg.value_or(0);
    }
    return out;
}

QString MessageCapacitesIllisibles(const QString& nomcamion, const QString& capacites, qint32 nbcases) {
    return QStringLiteral("Capacités du camion « %1 » illisibles (« %2 ») : corrigez-les dans la liste des camions, en kg par case (ex. %3).")
        .arg(nomcamion, capacites, KorvaneData::ExempleCapacites(nbcases));
}

// The three fixed decimals guarantee a point, which stops the removal of zeros before the whole
// part: 10000 gives "10.000", then "10.", then "10", and not "1".
QString Tonnes(qint32 kg) {
    // 12500 is "12,5" on a workstation writing decimals with a comma.
    QString t = QString::number(kg / 1000.0, 'f', 3);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t.replace(QLatin1Char('.'), KorvaneFunctions::DecimalSeparator);
}

QString MessageSurcharge(const QStringList& cases) {
    if (cases.isEmpty()) return {};
    if (cases.size() == 1) return QStringLiteral("Attention, la case %1 contient plus que sa capacité.").arg(cases.first());
    return QStringLiteral("Attention, les cases %1 contiennent plus que leur capacité.").arg(cases.join(QStringLiteral(", ")));
}

// Up to 3 kg of difference is accepted, but only above 500 kg allocated: 998 for 1000 gives Fait,
// while 498 for 500 gives Probleme. An exact match is Fait at any quantity.
int IconeAllocation(qint32 alloue, qint32 commande) {
    return alloue == commande || (std::abs(alloue - commande) <= 3 && alloue > 500) ? Fait : Probleme;
}

QString MessageReparation(qint32 idproduit) {
    return QStringLiteral("Le produit commandé n°%1 est dans un numéro de case supérieur au nombre de cases du camion. "
                          "Son numéro de case a été remplacé par la dernière case du camion. Veuillez recharger le planning.")
        .arg(idproduit);
}

void ReparerCase(qint32 idcommandeplanning, qint32 nbcases) {
    KorvaneData::Transaction t;
    // Under the trip's lock (a load being moved waits); moved only while still beyond.
    const qint32 idplanning =
        KorvaneData::GetCount(QStringLiteral("SELECT idplanning FROM commande_planning WHERE idcommandeplanning = ?"), {idcommandeplanning});
    // Leaves before anything is written when the load is on no trip any more or when the trip's
    // row cannot be locked.
    if (idplanning == 0 || !KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning)) return;
    // The test on nocase makes a second call harmless: once the load is within the truck, the
    // statement touches no row.
    Execute(QStringLiteral("UPDATE commande_planning SET nocase = ? WHERE idcommandeplanning = ? AND nocase > ?"),
            {nbcases, idcommandeplanning, nbcases});
    t.Commit();
}

TripView LireTrip(qint32 idplanning, const TripOptions& o) {
    // Each weighed load is checked against its band: the bands are read once.
    Manufacturing::ToleranceBandsRead bands;
    TripView v;
    RecordSet t = OpenReq(QStringLiteral("SELECT p.idplanning, p.idcamion, p.iddepot, p.nomchauffeur, p.dateheureplanning, "
                                         "p.statuttrace, p.statutfact, p.statutvidange, camion.nbcases, camion.capacites, camion.nomcamion, "
                                         "depot.couleurdepot FROM planning p "
                                         "LEFT JOIN camion ON p.idcamion = camion.idcamion "
                                         "LEFT JOIN depot ON p.iddepot = depot.iddepot WHERE p.idplanning = ?"),
                          {idplanning});
    // The outcome keeps its default value both here and when the truck has no compartment; in the
    // second case the header holds only the trip's id and that count.
    if (t.Eof()) return v;
    TripHeader& h = v.header;
    h.idplanning = idplanning;
    h.nbcases = ValueWhole(t.Field(QStringLiteral("nbcases")));
    // A missing truck has no compartment either.
    if (h.nbcases < 1) return v;
    h.dateheure = KorvaneData::StrToDate(t.Field(QStringLiteral("dateheureplanning")));
    h.nomchauffeur = texte(t.Field(QStringLiteral("nomchauffeur")));
    h.idcamion = ValueWhole(t.Field(QStringLiteral("idcamion")));
    if (!t.Field(QStringLiteral("iddepot")).isNull()) h.iddepot = ValueWhole(t.Field(QStringLiteral("iddepot")));
    if (!t.Field(QStringLiteral("couleurdepot")).isNull())
        h.couleurDepot = KorvaneData::PaletteColor(ValueWhole(t.Field(QStringLiteral("couleurdepot"))));
    h.trace = ValueWhole(t.Field(QStringLiteral("statuttrace"))) == 1;
    h.fact = ValueWhole(t.Field(QStringLiteral("statutfact"))) == 1;
    h.vidange = ValueWhole(t.Field(QStringLiteral("statutvidange"))) == 1;
    bool illisible = false;
    const QString texteCapacites = texte(t.Field(QStringLiteral("capacites")));
    const QList<qint32> capacites = Capacites(texteCapacites, h.nbcases, &illisible);
    // Does not stop the reading: the grid is still built, with the unreadable compartments at 0
    // and so without an overload check.
    if (illisible)
        v.capacitesIllisibles = MessageCapacitesIllisibles(texte(t.Field(QStringLiteral("nomcamion"))), texteCapacites, h.nbcases);

    RecordSet l = OpenReq(QStringLiteral(
        "SELECT cpl.idcommandeplanning, cpl.idproduit, cpl.nocase, cpl.nettcase, cpl.ordrechargement, cpl.ordrelivraison, "
        "cp.idcommande, cp.nomproduit, cp.quantitecommandee, cp.quantitesac, cp.quantitepesee, cp.silolivraison, cp.statutenvoi, "
        "commande.idclient, client.noclient, client.nomclient, client.adresse, client.codepostal, client.commune, "
        "commercial.nomcommercial, depot.couleurdepot "
        "FROM commande_planning cpl JOIN commande_produit cp ON cpl.idproduit = cp.idproduit "
        "LEFT JOIN commande ON cp.idcommande = commande.idcommande "
        "LEFT JOIN client ON commande.idclient = client.idclient "
        "LEFT JOIN commercial ON client.idcommercial = commercial.idcommercial "
        "LEFT JOIN depot ON cp.iddepot = depot.iddepot "
        "WHERE cpl.idplanning = ? ORDER BY cpl.nocase, cpl.idcommandeplanning"),
        {idplanning});
    LoadReading lu = readLoads(l, idplanning, o);
    // c is the last compartment given a row, capacite and somme the capacity and running load of
    // the current one. With 4 compartments and loads in 2, 2 and 4, the rows are: 1 empty, two
    // loads in 2, 3 empty, one load in 4.
    qint32 c = 0;
    qint32 capacite = 0;
    qint64 somme = 0;
    QStringList surcharges;
    for (; !l.Eof(); l.MoveNext()) {
        const qint32 nocase = ValueWhole(l.Field(QStringLiteral("nocase")));
        // Any compartment the truck does not have is repaired the same way.
        if (nocase > h.nbcases) {
            // Loads are sorted by compartment, so this is the first one beyond the truck. The rows
            // built before it stay in the view, which is returned incomplete; the two ids tell
            // which load and product to repair.
            v.outcome = TripView::Outcome::NeedsRepair;
            v.reparerCharge = ValueWhole(l.Field(QStringLiteral("idcommandeplanning")));
            v.reparerProduit = ValueWhole(l.Field(QStringLiteral("idproduit")));
            return v;
        }
        while (nocase > c + 1) {
            ++c;
            v.rows << emptyCompartmentRow(c, capacites[c - 1]);
        }
        GridRow r = loadRow(l, o, v.vidangeObligatoire, lu);
        // Only the first load of a compartment gets the compartment cell, with the cleaning text
        // of that load. A load at 0 equals the starting value of c, so it gets no such cell and is
        // not checked against a capacity.
        if (nocase != c) {
            c = nocase;
            capacite = nocase >= 1 ? capacites[nocase - 1] : 0;
            somme = 0;
            r[ColCase] = compartmentCell(nocase, capacite);
            const QString lettre = texte(l.Field(QStringLiteral("nettcase")));
            // Each letter's name is asked for once per trip, then taken from the hash.
            if (!lu.changements.contains(lettre)) lu.changements.insert(lettre, KorvaneData::GetChangementName(lettre));
            r[ColCase].text += kLf + lu.changements.value(lettre);
        }
        // The ordered quantity is what counts towards the capacity, not the weighed one.
        somme += ValueWhole(l.Field(QStringLiteral("quantitecommandee")));
        // Ten per cent over the capacity is still a full compartment.
        if (capacite > 0 && somme * 10 > qint64(capacite) * 11) {
            surcharges << QString::number(nocase);
            // A capacity of 0 switches the check off until the next compartment, so each
            // overloaded one is named only once however many loads follow in it.
            capacite = 0;
        }
        v.rows << r;
    }
    // The compartments after the last load; with no load at all, this loop makes every row of the
    // grid.
    while (c < h.nbcases) {
        ++c;
        v.rows << emptyCompartmentRow(c, capacites[c - 1]);
    }
    v.surcharge = MessageSurcharge(surcharges);
    v.outcome = TripView::Outcome::Shown;
    return v;
}

QString InverseCase(qint32 idplanning, qint32 caseA, qint32 caseB) {
    // Nothing to swap is not an error: the empty text returned is the same as after a successful
    // swap.
    if (caseA == caseB || caseA < 1 || caseB < 1) return QString();
    KorvaneData::Transaction t;
    // The trip's row: a load added or moved meanwhile is done first, and swapped with its compartment.
    if (!KorvaneData::LockRow(QStringLiteral("planning"), QStringLiteral("idplanning"), idplanning))
        return MessagePlanningSupprime() + QStringLiteral(" Ses cases n'ont pas été inversées.");
    // One statement, so no load ever waits in a compartment of its own:
    // a + b − nocase sends a to b and b to a (and types the same on every engine).
    Execute(QStringLiteral("UPDATE commande_planning SET nocase = (? - nocase) + ? WHERE idplanning = ? AND nocase IN (?, ?)"),
            {caseA, caseB, idplanning, caseA, caseB});
    t.Commit();
    return QString();
}

}  // namespace Planning
