#include "orders/OrderLineSave.h"

#include "orders/OrderLineEditing.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "data/References.h"
#include "data/AppData.h"
#include "data/Connection.h"
#include "data/DateTexts.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/DialectLocks.h"

namespace Orders {

using KorvaneData::Execute;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {


// A single-precision share as the server should keep it: its 7 significant
// digits, not the binary value's tail.
double single(const QString& texte) { return QString::number(KorvaneFunctions::CSng(Decimales(texte.trimmed())), 'g', 7).toDouble(); }

QVariant linePrice(const LigneEditee& l) {
    if (!(l.ceres && l.facturationActive)) return QVariant();
    return l.prix.isEmpty() ? 0.0 : KorvaneFunctions::CDbl(Decimales(l.prix));
}

QVariant compositionPrice(const Manufacturing::CompoLigne& c) {
    if (c.cellule.isEmpty()) return QVariant();
    return KorvaneFunctions::CDbl(Decimales(c.cellule));
}

QString lineDateTime(const LigneEditee& l) { return l.dateheure ? KorvaneData::DateToStr(*l.dateheure) : QString(); }

void writeRawMaterialDetails(const LigneEditee& l, qint32 id) {
    if (l.mp) {
        if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_mp_produit WHERE idproduit = ?;"), {id}) == 0) {
            KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_mp_produit"));
            rs.SetField(QStringLiteral("idproduit"), id);
            rs.SetField(QStringLiteral("nocellule"), l.nocellule);
            rs.SetField(QStringLiteral("nomtechnicien"), l.nomtechnicien);
            rs.SetField(QStringLiteral("siloattente"), l.siloattente);
            rs.SetField(QStringLiteral("dateheure"), lineDateTime(l));
            rs.Update();
            KorvaneData::CloseRs(rs);
        } else {
            Execute(QStringLiteral("UPDATE commande_mp_produit SET nocellule = ?, nomtechnicien = ?, siloattente = ?, dateheure = ? "
                                   "WHERE idproduit = ?;"),
                    {l.nocellule, l.nomtechnicien, l.siloattente, lineDateTime(l), id});
        }
    } else if (!l.fabrique) {
        // Delivery details left from an earlier kind of the line.
        Execute(QStringLiteral("DELETE FROM commande_mp_produit WHERE idproduit = ?;"), {id});
    }
}

void writeComposition(const LigneEditee& l, qint32 id) {
    Execute(QStringLiteral("DELETE FROM commande_formule WHERE idproduit = ?;"), {id});
    Execute(QStringLiteral("DELETE FROM commande_mp WHERE idproduit = ?;"), {id});
    for (const Manufacturing::FormuleLigne& f : l.formules.lignes) {
        KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_formule"));
        rs.SetField(QStringLiteral("idproduit"), id);
        rs.SetField(QStringLiteral("idformulecompo"), KorvaneFunctions::CLng(f.tag));
        rs.SetField(QStringLiteral("pourcentformule"), single(f.reel));
        rs.SetField(QStringLiteral("quantiteformule"), f.kg.trimmed().isEmpty() ? 0.0 : single(f.kg));
        rs.Update();
        KorvaneData::CloseRs(rs);
    }
    for (const Manufacturing::CompoLigne& c : l.compo.lignes) {
        KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_mp"));
        rs.SetField(QStringLiteral("idproduit"), id);
        rs.SetField(QStringLiteral("idmp"), KorvaneFunctions::CLng(c.tag));
        rs.SetField(QStringLiteral("pourcentmp"), KorvaneFunctions::CDbl(Decimales(c.pourcent)));
        rs.SetField(QStringLiteral("quantitecommandemp"), KorvaneFunctions::WholeEntry(c.quantite).value_or(0));
        rs.SetField(QStringLiteral("prixcommandemp"), compositionPrice(c));
        rs.Update();
        KorvaneData::CloseRs(rs);
    }
}

}  // namespace

std::optional<RefusLigne> ValiderLigne(LigneEditee& l) {
    return Trap("FrmCommande.EnregProduit", Propagate, {l.idproduit}, [&]() -> std::optional<RefusLigne> {
        using KorvaneFunctions::WholeEntry;
        // Quantities are whole kg, not negative, and fit their columns.
        if (!LineQuantity(l.quantite)) return RefusLigne{ChampLigne::Quantite, GenreRefus::Invalide, QStringLiteral("La quantité")};
        // An empty weighed quantity is none.
        if (!l.quantitePesee.trimmed().isEmpty() && !WholeEntry(l.quantitePesee))
            return RefusLigne{ChampLigne::QuantitePesee, GenreRefus::Invalide, QStringLiteral("La quantité pesée")};
        if (l.designation.isEmpty()) return RefusLigne{ChampLigne::Designation, GenreRefus::NonRempli, QStringLiteral("Désignation")};
        if (l.sacs && !WholeEntry(l.quantiteSac))
            return RefusLigne{ChampLigne::QuantiteSac, GenreRefus::Invalide, QStringLiteral("La capacité du sac")};
        // The formula rows as they will be stored: a share of the line, whole kilograms.
        for (const Manufacturing::FormuleLigne& f : l.formules.lignes) {
            if (!KorvaneFunctions::NumberEntry(f.reel, 0, 100.0005))
                return RefusLigne{ChampLigne::Pourcent, GenreRefus::Invalide, QStringLiteral("Le pourcentage")};
            if (!f.kg.trimmed().isEmpty() && !WholeEntry(f.kg))
                return RefusLigne{ChampLigne::Kg, GenreRefus::Invalide, QStringLiteral("La quantité")};
        }
        if (l.compo.lignes.isEmpty()) return RefusLigne{ChampLigne::Compo, GenreRefus::Liste, QStringLiteral("La liste des composants")};
        // The rows as they will be stored: whole kilograms, not negative, and a share of the line.
        for (const Manufacturing::CompoLigne& c : l.compo.lignes) {
            if (!WholeEntry(c.quantite))
                return RefusLigne{ChampLigne::Compo, GenreRefus::Invalide, QStringLiteral("La quantité d'une des matières premières")};
            if (!KorvaneFunctions::NumberEntry(c.pourcent, 0, 100.0005))
                return RefusLigne{ChampLigne::Compo, GenreRefus::Invalide, QStringLiteral("Le pourcentage d'une des matières premières")};
        }
        // prixproduit is decimal(7,2).
        if (l.ceres && l.facturationActive && !l.prix.isEmpty() && !KorvaneFunctions::NumberEntry(l.prix, 0, 100000))
            return RefusLigne{ChampLigne::Prix, GenreRefus::Invalide, QStringLiteral("Le prix")};
        // A stored, produced line keeps its composition rows, keyed by their own keys.
        if (l.idproduit == 0 || !l.fabrique) {
            for (Manufacturing::CompoLigne& c : l.compo.lignes) {
                const qint32 idmp = KorvaneData::GetMPID(c.nom);
                if (idmp == 0)
                    return RefusLigne{ChampLigne::Compo, GenreRefus::Invalide, QStringLiteral("Une des matières premières")};
                c.tag = QString::number(idmp);
            }
        }
        return std::nullopt;
    });
}

namespace {

// The line's notes held shared, in key order, before the line (a note comes
// first in the lock order): the invoicing, which locks its note, waits for
// the save, or the save for it. Whether every note of the line is invoiced,
// as the window read it when it opened (EstFacture).
bool holdNotesAndReadInvoiced(qint32 idproduit, qint32 idcommande) {
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT idbl, facture FROM bl WHERE idplanning IN (SELECT idplanning FROM commande_planning WHERE idproduit = ?) "
                       "AND idclient IN (SELECT idclient FROM commande WHERE idcommande = ?) ORDER BY idbl") +
            KorvaneData::ForShare(),
        {idproduit, idcommande});
    bool facture = !rs.Eof();
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.Field(QStringLiteral("facture")).toString() == QLatin1String("0")) facture = false;
    KorvaneData::CloseRs(rs);
    return facture;
}

// Made or weighed, as the window read it (LireLigne): a batch for a formula
// line, a stock operation posted for a raw material sold as such.
bool readMade(qint32 idproduit) {
    KorvaneData::RecordSet mp = KorvaneData::OpenReq(QStringLiteral("SELECT idstockop FROM commande_mp_produit WHERE idproduit = ?"), {idproduit});
    if (!mp.Eof()) {
        const bool posted = !mp.Field(0).isNull();
        KorvaneData::CloseRs(mp);
        return posted;
    }
    KorvaneData::CloseRs(mp);
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_fab WHERE idproduit = ?"), {idproduit}) > 0;
}

}  // namespace

QString MessageLigneFacturee() {
    return QStringLiteral("Ce produit vient d'être envoyé en facturation par un autre poste : la modification n'a pas été enregistrée.");
}

QString MessageLigneFabriquee() {
    return QStringLiteral("Ce produit vient d'être fabriqué ou pesé par un autre poste : la modification n'a pas été enregistrée.");
}

namespace {
// What enabled the window's fields when it opened, read again under the
// locks: a field the window left open that is closed now (the line invoiced,
// made or weighed meanwhile by another workstation) writes nothing.
void recheckShownState(const LigneEditee& l, bool facture) {
    if (facture && !l.facture) KorvaneData::RefusAutrePoste(MessageLigneFacturee());
    if (!l.fabrique && readMade(l.idproduit)) KorvaneData::RefusAutrePoste(MessageLigneFabriquee());
}
}  // namespace

qint32 EcrireLigne(const LigneEditee& l) {
    return Trap("FrmCommande.EnregProduit", Propagate, {l.idproduit}, [&] {
        // Read as ValiderLigne checked them.
        const QVariant quantiteSac = l.sacs ? KorvaneFunctions::WholeEntry(l.quantiteSac).value_or(0) : 0;
        const qint32 pesee = KorvaneFunctions::WholeEntry(l.quantitePesee).value_or(0);
        const QVariant depotDest = l.iddepotdest == 0 ? QVariant() : QVariant(l.iddepotdest);
        KorvaneData::Transaction transaction;
        qint32 id = l.idproduit;
        const bool facture = id != 0 && holdNotesAndReadInvoiced(id, l.idcommande);
        // A stored line is locked first, a new one's order: deleted meanwhile
        // by another workstation, nothing is written (a new line on a deleted
        // order, a line written again after its deletion, would stay alone).
        if (id != 0 && !KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), id))
            KorvaneData::RefusAutrePoste(QStringLiteral("Ce produit vient d'être supprimé par un autre poste : la modification n'a pas été enregistrée."));
        if (id != 0) recheckShownState(l, facture);
        if (id == 0 && !KorvaneData::LockRow(QStringLiteral("commande"), QStringLiteral("idcommande"), l.idcommande))
            KorvaneData::RefusAutrePoste(QStringLiteral("Cette commande vient d'être supprimée par un autre poste : le produit n'a pas été enregistré."));
        const bool composition = !(l.idproduit != 0 && l.fabrique);
        if (composition) {
            // A raw-material line may post its stock in this transaction.
            QList<qint32> mps;
            for (const Manufacturing::CompoLigne& c : l.compo.lignes) mps << KorvaneFunctions::CLng(c.tag);
            KorvaneData::HoldRawMaterialsOrRefuse(QStringLiteral("commande_mp"), mps, l.mp);
        }
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("commande_produit"), {{QStringLiteral("iddepot"), l.iddepot}, {QStringLiteral("iddepotdest"), depotDest}});
        if (id != 0) {
            Execute(QStringLiteral("UPDATE commande_produit SET quantitecommandee = ?, quantitesac = ?, quantitepesee = ?, "
                                   "nomproduit = ?, silolivraison = ?, prixproduit = ?, iddepot = ?, iddepotdest = ? "
                                   "WHERE idproduit = ?;"),
                    {KorvaneFunctions::WholeEntry(l.quantite).value_or(0), quantiteSac, pesee, l.designation, l.siloLivraison, linePrice(l), l.iddepot, depotDest, id});
        } else {
            KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_produit"));
            rs.SetField(QStringLiteral("idcommande"), l.idcommande);
            rs.SetField(QStringLiteral("quantitecommandee"), KorvaneFunctions::WholeEntry(l.quantite).value_or(0));
            rs.SetField(QStringLiteral("quantitesac"), quantiteSac);
            rs.SetField(QStringLiteral("quantitepesee"), pesee);
            rs.SetField(QStringLiteral("nomproduit"), l.designation);
            rs.SetField(QStringLiteral("silolivraison"), l.siloLivraison);
            rs.SetField(QStringLiteral("statutproduit"), QStringLiteral("0"));
            rs.SetField(QStringLiteral("prixproduit"), linePrice(l));
            rs.SetField(QStringLiteral("iddepot"), l.iddepot);
            rs.SetField(QStringLiteral("iddepotdest"), depotDest);
            rs.Update();
            id = KorvaneData::GetLastInsertID();
            KorvaneData::CloseRs(rs);
        }
        writeRawMaterialDetails(l, id);
        if (!composition) {
            // Made: the formulas and raw materials are what was made; an
            // invoiced line keeps its prices too.
            if (!l.facture)
                for (const Manufacturing::CompoLigne& c : l.compo.lignes)
                    Execute(QStringLiteral("UPDATE commande_mp SET prixcommandemp = ? WHERE idcommandemp = ?;"), {compositionPrice(c), KorvaneFunctions::CLng(c.tag)});
        } else {
            writeComposition(l, id);
        }
        transaction.Commit();
        return id;
    });
}

qint32 EcrireLigneAvec(const LigneEditee& l, const std::function<void(qint32 idproduit)>& ensuite) {
    return KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        const qint32 id = EcrireLigne(l);
        if (ensuite) ensuite(id);
        t.Commit();
        return id;
    });
}

void AjoutHistorique(qint32 idcommande, std::optional<qint32> idproduit, const QString& champ, const QString& ancienne,
                     const QString& nouvelle) {
    Trap("FrmCommande.AjoutHistorique", Propagate, {idcommande, champ}, [&] {
        KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("commande_historique"));
        rs.SetField(QStringLiteral("dateheure"), KorvaneData::DateToStr(KorvaneFunctions::SysClock().now()));
        rs.SetField(QStringLiteral("idcommande"), idcommande);
        if (idproduit) rs.SetField(QStringLiteral("idproduit"), *idproduit);
        rs.SetField(QStringLiteral("utilisateur"), KorvaneData::DBConnection().userName());
        rs.SetField(QStringLiteral("nomchamp"), champ);
        rs.SetField(QStringLiteral("ancienneval"), ancienne.left(255));
        rs.SetField(QStringLiteral("nouvelleval"), nouvelle.left(255));
        rs.Update();
        KorvaneData::CloseRs(rs);
    });
}

}  // namespace Orders
