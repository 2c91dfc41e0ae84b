#include "planning/TripGrid.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/ManufacturingData.h"

#include <cstdlib>

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetSum;
using KorvaneData::OpenReq;
using qv::RecordSet;
using KorvaneData::ValueWhole;

namespace Planning {

namespace {

// Icons of the grid's image list.
enum Icone : int { AFaire = 0, Fait = 1, Probleme = 2, SansMobile = 3, EnAttente = 4, EnvoiTraite = 5 };

const QString kLf = QStringLiteral("\n");

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

GridCell ligneCase(qint32 nocase, qint32 capacite) {
    GridCell c;
    c.text = QStringLiteral("Case %1").arg(nocase) + kLf + Tonnes(capacite) + QStringLiteral(" t");
    return c;
}

GridRow caseVide(qint32 nocase, qint32 capacite) {
    GridRow r;
    r[ColNoCase].text = QString::number(nocase);
    r[ColCase] = ligneCase(nocase, capacite);
    r[ColIdProduit].singleLine = true;
    return r;
}

int iconeEnvoi(const QString& statutenvoi) {
    if (statutenvoi == QLatin1String("1")) return EnAttente;
    if (statutenvoi == QLatin1String("2")) return EnvoiTraite;
    if (statutenvoi == QLatin1String("3")) return Probleme;
    if (statutenvoi == QLatin1String("4")) return Fait;
    return AFaire;
}

// The line cannot be manufactured when all its formulas say so.
bool fabricable(qint32 idproduit) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT f.fabricable FROM commande_formule cf "
                                          "LEFT JOIN formule_compo fc ON cf.idformulecompo = fc.idformulecompo "
                                          "LEFT JOIN formule f ON fc.idformule = f.idformule WHERE cf.idproduit = ?"),
                           {idproduit});
    return !(rs.RecordCount() == 1 && texte(rs.Field(0)) == QLatin1String("0"));
}

const QString kFabsDuProduit = QStringLiteral("(SELECT idfab FROM commande_fab WHERE idproduit = ?)");

QString texteClient(const RecordSet& l) {
    const qint32 idclient = ValueWhole(l.Field(QStringLiteral("idclient")));
    if (l.Field(QStringLiteral("noclient")).isNull()) return QStringLiteral("Client n°%1").arg(idclient);
    QString t = texte(l.Field(QStringLiteral("nomclient"))) + kLf;
    const QString adresse = texte(l.Field(QStringLiteral("adresse")));
    if (!adresse.isEmpty()) t += adresse + kLf;
    t += texte(l.Field(QStringLiteral("codepostal"))) + QLatin1Char(' ') + texte(l.Field(QStringLiteral("commune")));
    if (!l.Field(QStringLiteral("nomcommercial")).isNull())
        t += kLf + QStringLiteral("Commercial : ") + texte(l.Field(QStringLiteral("nomcommercial")));
    return t;
}

QString texteProduit(const RecordSet& l, qint32 idproduit, bool stno) {
    QString t = stno ? QStringLiteral("[STNO] ") : QString();
    t += KorvaneAppData::GetProduitName(texte(l.Field(QStringLiteral("nomproduit"))), idproduit, false, false);
    t += kLf + QString::number(ValueWhole(l.Field(QStringLiteral("quantitecommandee")))) + QStringLiteral(" kg");
    const qint32 sac = ValueWhole(l.Field(QStringLiteral("quantitesac")));
    if (sac != 0) {
        const qint32 limite = Compat::CLng(KorvaneData::GetBaseOption(QStringLiteral("LimiteSacBig"), QString()));
        t += (sac > limite ? QStringLiteral(" (BB ") : QStringLiteral(" (sac ")) + QString::number(sac) + QStringLiteral(" kg)");
    }
    const QString silo = texte(l.Field(QStringLiteral("silolivraison")));
    if (!silo.isEmpty()) t += QStringLiteral(" dans ") + silo;
    const qint32 pesee = ValueWhole(l.Field(QStringLiteral("quantitepesee")));
    t += kLf + (pesee != 0 ? QString::number(pesee) + QStringLiteral(" kg") : QStringLiteral("pas de pesée"));
    return t;
}

// Columns 8 and 11 to 13 and 16: batches, weighings, stock, sending.
void remplirFabrication(GridRow& r, const RecordSet& l, qint32 idproduit, const TripOptions& o) {
    const qint32 commande = ValueWhole(l.Field(QStringLiteral("quantitecommandee")));
    const QString statutenvoi = texte(l.Field(QStringLiteral("statutenvoi")));
    QStringList fabs;
    {
        RecordSet rs = OpenReq(QStringLiteral("SELECT DISTINCT idfab FROM commande_fab WHERE idproduit = ? AND idfab IS NOT NULL "
                                              "ORDER BY idfab"),
                               {idproduit});
        for (; !rs.Eof(); rs.MoveNext()) fabs << QString::number(ValueWhole(rs.Field(0)));
    }
    if (!fabs.isEmpty()) {
        RecordSet silos = OpenReq(QStringLiteral("SELECT DISTINCT siloattente FROM fab WHERE idfab IN ") + kFabsDuProduit, {idproduit});
        for (; !silos.Eof(); silos.MoveNext())
            if (!silos.Field(0).isNull()) {
                r[ColSiloChargement].text = texte(silos.Field(0));
                break;
            }
        std::optional<qint32> couleur;
        RecordSet couleurs = OpenReq(QStringLiteral("SELECT DISTINCT depot.couleurdepot FROM fab LEFT JOIN depot ON fab.iddepot = depot.iddepot "
                                                    "WHERE fab.idfab IN ") + kFabsDuProduit,
                                     {idproduit});
        if (couleurs.RecordCount() == 1 && !couleurs.Field(0).isNull())
            couleur = KorvaneAppData::PaletteColor(ValueWhole(couleurs.Field(0)));
        const qint32 alloue = Compat::CLng(GetSum(QStringLiteral("SELECT SUM(quantite) FROM commande_fab WHERE idproduit = ?"), {idproduit}));
        r[ColFab].color = couleur;
        if (alloue != 0) {
            r[ColFab].text = fabs.join(kLf);
            r[ColFab].icon = IconeAllocation(alloue, commande);
        } else {
            r[ColFab].icon = AFaire;
        }
        if (o.avecPyxolde) r[ColEnvoiFab] = {QStringLiteral("Pyxolde"), iconeEnvoi(statutenvoi)};
        int pesee = Fait;
        if (GetCount(QStringLiteral("SELECT COUNT(*) FROM fab_mp WHERE idfab IN ") + kFabsDuProduit + QStringLiteral(" AND quantitepesee IS NULL"),
                     {idproduit}) > 0)
            pesee = AFaire;
        if (GetCount(QStringLiteral("SELECT COUNT(*) FROM fab WHERE idfab IN ") + kFabsDuProduit + QStringLiteral(" AND conforme = '2'"),
                     {idproduit}) > 0)
            pesee = Probleme;
        r[ColPesee].icon = pesee;
        r[ColStock].icon = GetCount(QStringLiteral("SELECT COUNT(*) FROM fab_mp WHERE idfab IN ") + kFabsDuProduit +
                                        QStringLiteral(" AND idstockop IS NULL"),
                                    {idproduit}) == 0
                               ? Fait
                               : AFaire;
        return;
    }
    RecordSet mp = OpenReq(QStringLiteral("SELECT siloattente, idstockop FROM commande_mp_produit WHERE idproduit = ?"), {idproduit});
    if (commande == 1 || !fabricable(idproduit)) {
        // Nothing to make.
        if (o.avecPyxolde) r[ColEnvoiFab].text = QStringLiteral("Pyxolde");
    } else if (!mp.Eof()) {
        // A raw material delivered as such from stock.
        if (o.avecPyxolde) r[ColEnvoiFab].text = QStringLiteral("Pyxolde");
        r[ColSiloChargement].text = texte(mp.Field(QStringLiteral("siloattente")));
        const int conforme = KorvaneAppData::CalcProduitMPConforme(idproduit);
        r[ColPesee].icon = conforme == 1 ? Fait : conforme == 2 ? Probleme : -1;
        r[ColStock].icon = mp.Field(QStringLiteral("idstockop")).isNull() ? AFaire : Fait;
    } else {
        // A batch still to make; the production program's own may be waiting.
        if (o.avecPyxolde) r[ColEnvoiFab] = {QStringLiteral("Pyxolde"), iconeEnvoi(statutenvoi)};
        const QString numof = QString::number(ValueWhole(l.Field(QStringLiteral("idcommande")))) + QLatin1Char('-') + QString::number(idproduit);
        r[ColFab].icon = GetCount(QStringLiteral("SELECT COUNT(*) FROM fab WHERE numof = ? AND quantitefab > quantitedest"), {numof}) > 0
                             ? EnAttente
                             : AFaire;
    }
}

GridRow ligneCharge(const RecordSet& l, qint32 idplanning, const TripOptions& o, bool& vidangeObligatoire) {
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
        r[ColIdProduit].color = KorvaneAppData::PaletteColor(ValueWhole(l.Field(QStringLiteral("couleurdepot"))));

    const bool clientStno = !idclientValue.isNull() && KorvaneAppData::HasClientCDCSTNO(idclient);
    const bool produitStno = clientStno && KorvaneAppData::HasProduitCDCSTNO(idproduit);
    if (clientStno && produitStno) vidangeObligatoire = true;
    r[ColClient].text = (clientStno ? QStringLiteral("[STNO] ") : QString()) + texteClient(l);
    if (clientStno) {
        r[ColClient].color = KorvaneAppData::PaletteColor(2);
        r[ColClient].bold = true;
    }
    r[ColFormule].text = texteProduit(l, idproduit, produitStno);
    for (auto [col, field] : {std::pair{ColOrdreChargement, "ordrechargement"}, std::pair{ColOrdreLivraison, "ordrelivraison"}}) {
        const qint32 ordre = ValueWhole(l.Field(QString::fromLatin1(field)));
        r[col].text = ordre == 0 ? QString() : QString::number(ordre);
    }
    remplirFabrication(r, l, idproduit, o);

    RecordSet bl = OpenReq(QStringLiteral("SELECT idbl, sms FROM bl WHERE idclient = ? AND idplanning = ?"), {idclient, idplanning});
    if (!bl.Eof()) {
        r[ColBL] = {QString::number(ValueWhole(bl.Field(0))), Fait};
    } else if (ValueWhole(l.Field(QStringLiteral("quantitepesee"))) != 0) {
        r[ColBL].icon = AFaire;
    }
    if (!o.smsExpediteur.isEmpty()) {
        RecordSet sms = OpenReq(QStringLiteral("SELECT idsms, suivi FROM planning_sms WHERE idproduit = ? AND idplanning = ?"),
                                {idproduit, idplanning});
        if (sms.Eof()) {
            r[ColSMS].icon = KorvaneAppData::GetClientSMSNumber(idclient).isEmpty() ? SansMobile : AFaire;
        } else {
            const QString suivi = texte(sms.Field(1));
            if (suivi == QLatin1String("0")) r[ColSMS].icon = AFaire;
            else if (suivi == QLatin1String("1")) r[ColSMS].icon = Fait;
            else if (suivi == QLatin1String("2")) r[ColSMS].icon = EnAttente;
            else if (suivi == QLatin1String("3")) r[ColSMS].icon = Probleme;
        }
    }
    return r;
}

}  // namespace

QList<qint32> Capacites(const QString& capacites, qint32 nbcases) {
    const QStringList pieces = capacites.split(QLatin1Char(','));
    QList<qint32> out;
    for (qint32 n = 0; n < nbcases; ++n) out << Compat::CLng(QStringLiteral("0") + (n < pieces.size() ? pieces[n].trimmed() : QString()));
    return out;
}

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

int IconeAllocation(qint32 alloue, qint32 commande) {
    return alloue == commande || (std::abs(alloue - commande) <= 3 && alloue > 500) ? Fait : Probleme;
}

QString MessageReparation(qint32 idproduit) {
    return QStringLiteral("Le produit commandé n°%1 est dans un numéro de case supérieur au nombre de cases du camion. "
                          "Son numéro de case a été remplacé par la dernière case du camion. Veuillez recharger le planning.")
        .arg(idproduit);
}

void ReparerCase(qint32 idcommandeplanning, qint32 nbcases) {
    Execute(QStringLiteral("UPDATE commande_planning SET nocase = ? WHERE idcommandeplanning = ?"), {nbcases, idcommandeplanning});
}

TripView LireTrip(qint32 idplanning, const TripOptions& o) {
    TripView v;
    RecordSet t = OpenReq(QStringLiteral("SELECT p.idplanning, p.idcamion, p.iddepot, p.nomchauffeur, p.dateheureplanning, "
                                         "p.statuttrace, p.statutfact, p.statutvidange, camion.nbcases, camion.capacites, "
                                         "depot.couleurdepot FROM planning p "
                                         "LEFT JOIN camion ON p.idcamion = camion.idcamion "
                                         "LEFT JOIN depot ON p.iddepot = depot.iddepot WHERE p.idplanning = ?"),
                          {idplanning});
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
        h.couleurDepot = KorvaneAppData::PaletteColor(ValueWhole(t.Field(QStringLiteral("couleurdepot"))));
    h.trace = ValueWhole(t.Field(QStringLiteral("statuttrace"))) == 1;
    h.fact = ValueWhole(t.Field(QStringLiteral("statutfact"))) == 1;
    h.vidange = ValueWhole(t.Field(QStringLiteral("statutvidange"))) == 1;
    const QList<qint32> capacites = Capacites(texte(t.Field(QStringLiteral("capacites"))), h.nbcases);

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
    qint32 c = 0;
    qint32 capacite = 0;
    qint64 somme = 0;
    QStringList surcharges;
    for (; !l.Eof(); l.MoveNext()) {
        const qint32 nocase = ValueWhole(l.Field(QStringLiteral("nocase")));
        // Any compartment the truck does not have is repaired the same way.
        if (nocase > h.nbcases) {
            v.outcome = TripView::Outcome::NeedsRepair;
            v.reparerCharge = ValueWhole(l.Field(QStringLiteral("idcommandeplanning")));
            v.reparerProduit = ValueWhole(l.Field(QStringLiteral("idproduit")));
            return v;
        }
        while (nocase > c + 1) {
            ++c;
            v.rows << caseVide(c, capacites[c - 1]);
        }
        GridRow r = ligneCharge(l, idplanning, o, v.vidangeObligatoire);
        if (nocase != c) {
            c = nocase;
            capacite = nocase >= 1 ? capacites[nocase - 1] : 0;
            somme = 0;
            r[ColCase] = ligneCase(nocase, capacite);
            r[ColCase].text += kLf + KorvaneAppData::GetChangementName(texte(l.Field(QStringLiteral("nettcase"))));
        }
        somme += ValueWhole(l.Field(QStringLiteral("quantitecommandee")));
        // Ten per cent over the capacity is still a full compartment.
        if (capacite > 0 && somme * 10 > qint64(capacite) * 11) {
            surcharges << QString::number(nocase);
            capacite = 0;
        }
        v.rows << r;
    }
    while (c < h.nbcases) {
        ++c;
        v.rows << caseVide(c, capacites[c - 1]);
    }
    v.surcharge = MessageSurcharge(surcharges);
    v.outcome = TripView::Outcome::Shown;
    return v;
}

void InverseCase(qint32 idplanning, qint32 caseA, qint32 caseB) {
    if (caseA == caseB || caseA < 1 || caseB < 1) return;
    // One statement, so no load ever waits in a compartment of its own:
    // a + b − nocase sends a to b and b to a (and types the same on every engine).
    Execute(QStringLiteral("UPDATE commande_planning SET nocase = (? - nocase) + ? WHERE idplanning = ? AND nocase IN (?, ?)"),
            {caseA, caseB, idplanning, caseA, caseB});
}

}  // namespace Planning
