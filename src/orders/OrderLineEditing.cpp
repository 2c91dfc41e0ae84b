/*
 * Holds the rules of the order line editor apart from its window: adding formulas by percentage or
 * by weight, rebuilding the mix, deciding which controls are usable, deleting a line and checking
 * a raw material entry. The functions work on the formula and composition lists the caller passes
 * in, and report refusals as values naming the field at fault. A percentage entry turns into a
 * weight entry once the percentages reach 100. Both ways of adding check the typed fields first,
 * then the formula, then the room left, and ask about the cahiers des charges last, just before
 * the row is added.
 */
#include "orders/OrderLineEditing.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/OrderStatuses.h"

#include <QVariant>

namespace Orders {

using KorvaneFunctions::Single;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {



Single parseSingle(const QString& texte) { return KorvaneFunctions::CSng(Decimales(texte)); }
double parseDouble(const QString& texte) { return KorvaneFunctions::CDbl(Decimales(texte)); }

ErreurChamp invalidField(ChampFormule champ, const QString& label) { return {champ, GenreErreur::Invalide, label}; }

// The bag capacity typed for a bagged line: a number of at least 1.
bool validBag(const SaisieFormule& s) {
    // A line that is not bagged passes whatever its bag field holds.
    return !s.sacs || (KorvaneFunctions::IsTypedNumber(s.quantiteSac) && KorvaneFunctions::CLng(Decimales(s.quantiteSac)) >= 1);
}

// The formula of the entry with its latest composition, once the invoicing
// code suits the packaging; none, with what the window shows, otherwise.
struct Formula {
    qint32 id = 0;
    qint32 compo = 0;
};
// There are two ways to get nothing: erreur is filled when a field is to be shown as wrong, while
// abandon is set, with erreur left empty, when the user answers no. Both callers then return their
// result as it stands, so neither an added row nor an error means that the user gave up.
std::optional<Formula> enteredFormula(const SaisieFormule& s, std::optional<ErreurChamp>& erreur, bool& abandon) {
    Formula f;
    f.id = KorvaneData::GetFormuleID(s.formule);
    if (s.ceres) {
        // Bulk is looked up with a capacity of 0, a bagged line with the capacity typed.
        const qint32 sac = s.sacs ? (s.quantiteSac.isEmpty() ? 0 : KorvaneFunctions::CLng(Decimales(s.quantiteSac))) : 0;
        if (KorvaneData::GetFormuleCodeFact(f.id, sac).isEmpty()) {
            // A missing code is final for bags, but for bulk the user may go on without one.
            if (s.sacs) {
                erreur = ErreurChamp{ChampFormule::Formule, GenreErreur::Perso,
                                     QStringLiteral("Il n'y a pas de code facturation pour cette formule et ce conditionnement (sac ou big)")};
                return std::nullopt;
            }
            if (KorvaneFunctions::MsgBox(QStringLiteral("Il n'y a pas de code facturation vrac pour cette formule. Continuer ?"), KorvaneFunctions::MsgIcon::Question,
                           KorvaneFunctions::MsgButtons::YesNo, KorvaneFunctions::AppTitle) != KorvaneFunctions::MsgAnswer::Yes) {
                abandon = true;
                return std::nullopt;
            }
        }
    }
    // The row stores the number of this composition, so a formula that has none cannot be added.
    f.compo = KorvaneData::GetFormuleCompoID(f.id);
    if (f.compo == 0) {
        erreur = ErreurChamp{ChampFormule::Formule, GenreErreur::ExistePas, QStringLiteral("Cette formule")};
        return std::nullopt;
    }
    return f;
}

// The first column of every row, leaving out NULL and empty values.
QVariantList queryValues(const QString& sql, const QVariantList& params) {
    // Dropping the blanks lets an empty result really mean that there is nothing, and keeps empty
    // keys out of the IN lists built from it.
    QVariantList out;
    for (const QVariant& v : KorvaneData::ListFromReq(sql, params))
        if (!v.isNull() && !v.toString().isEmpty()) out << v;
    return out;
}

// Three values give "?, ?, ?". An empty list gives an empty text, and "IN ()" is not valid SQL
// everywhere, so callers test for emptiness first.
QString placeholdersFor(const QVariantList& values) {
    QStringList m;
    for (qsizetype i = 0; i < values.size(); ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The client's cahiers des charges the formula does not carry, asked about; false
// when the user does not go on. By percentage the question warns (stop icon,
// No by default); by weight it is plain with Yes by default.
bool checkSpecifications(const SaisieFormule& s, qint32 idformule, bool parPourcent) {
    const QVariantList c = queryValues(QStringLiteral("SELECT DISTINCT idcdc FROM client_cdc WHERE idclient = ?;"), {KorvaneData::GetClientID(s.noclient)});
    if (c.isEmpty()) return true;
    const QVariantList f = queryValues(QStringLiteral("SELECT DISTINCT idcdc FROM formule_cdc WHERE idformule = ?;"), {idformule});
    // A cahier des charges with defautcdc at '1' is never asked about. With 2, 5 and 7 for the
    // client and 5 for the formula, the query looks for the titles of 2 and 7.
    QString sql = QStringLiteral("SELECT titrecdc FROM cdc WHERE defautcdc <> '1' AND idcdc IN (") + placeholdersFor(c) + QLatin1Char(')');
    QVariantList params = c;
    if (!f.isEmpty()) {
        sql += QStringLiteral(" AND NOT (idcdc IN (") + placeholdersFor(f) + QStringLiteral("))");
        // Appended after the client's keys because the formula's question marks come second in the
        // text.
        params += f;
    }
    // The titles as they read, not as SQL literals.
    QStringList titres;
    for (const QVariant& v : queryValues(sql + QLatin1Char(';'), params)) titres << v.toString();
    if (titres.isEmpty()) return true;
    const QString texte = QStringLiteral("Attention, le client est agréé ") + titres.join(QStringLiteral(", ")) +
                          QStringLiteral(" mais pas la formule. Continuer la commande avec cette formule ?");
    return KorvaneFunctions::MsgBox(texte, parPourcent ? KorvaneFunctions::MsgIcon::Critical : KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::YesNo,
                      QStringLiteral("Cahiers des charges"), parPourcent ? 2 : 1) == KorvaneFunctions::MsgAnswer::Yes;
}

}  // namespace

// Rows with a weight give up their percentage, which is spread over the percentage rows in
// proportion, so the total is kept apart from rounding. With 50, 30 and 20 where the last row has
// a weight, k is 20 and p is 80: the first two become 62.5 and 37.5 and the last is blanked.
// Running it again changes nothing, as no row then has both.
void RecalcPourcentAvecKg(Manufacturing::FormuleListe& formules) {
    Trap("FrmCommande.RecalcPourcentAvecKg", Propagate, {}, [&] {
        Single k = 0;
        Single p = 0;
        bool avecKg = false;
        for (const Manufacturing::FormuleLigne& l : formules.lignes) {
            if (l.pourcent.trimmed().isEmpty()) continue;
            if (!l.kg.trimmed().isEmpty()) {
                k = KorvaneFunctions::RoundSingle(k + parseSingle(l.pourcent), 2);
                avecKg = true;
            } else {
                p = KorvaneFunctions::RoundSingle(p + parseSingle(l.pourcent), 2);
            }
        }
        // Percent rows at 0 have nothing to share: leave the rows as they are.
        if (!avecKg || p == 0) return;
        for (Manufacturing::FormuleLigne& l : formules.lignes) {
            if (l.pourcent.trimmed().isEmpty()) continue;
            if (!l.kg.trimmed().isEmpty()) l.pourcent.clear();
            else l.pourcent = KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(double(parseSingle(l.pourcent)) * (double(p) + double(k)) / double(p), 2));
        }
    });
}

// Counts every row with a percentage, with or without a weight; the callers that add a row run
// RecalcPourcentAvecKg first so that rows by weight no longer weigh in.
float SommePourcentFormules(const Manufacturing::FormuleListe& formules) {
    Single t = 0;
    for (const Manufacturing::FormuleLigne& l : formules.lignes)
        if (!l.pourcent.trimmed().isEmpty()) t += parseSingle(l.pourcent);
    return t;
}

// A blank weight, such as the single space of a row added by percentage, is not a number and
// counts for nothing.
qint32 SommeKgFormules(const Manufacturing::FormuleListe& formules) {
    qint32 total = 0;
    for (const Manufacturing::FormuleLigne& l : formules.lignes)
        if (KorvaneFunctions::IsTypedNumber(l.kg)) total += KorvaneFunctions::CLng(Decimales(l.kg));
    return total;
}

AjoutFormule AjoutFormulePourcent(Manufacturing::FormuleListe& formules, const SaisieFormule& saisie) {
    return Trap("FrmCommande.BtnAjoutFormule_Click", Propagate, {saisie.formule, saisie.pourcent}, [&] {
        AjoutFormule r;
        // The comma expression fills the error and returns the result in one statement; the same
        // form is used for the other refusals, and the first one found is the one reported.
        if (!LineQuantity(saisie.quantite)) return r.erreur = invalidField(ChampFormule::Quantite, QStringLiteral("La quantité")), r;
        const Single p = KorvaneFunctions::IsTypedNumber(saisie.pourcent) ? parseSingle(saisie.pourcent) : Single(0);
        if (!KorvaneFunctions::IsTypedNumber(saisie.pourcent) || p <= 0 || p > 100)
            return r.erreur = invalidField(ChampFormule::Pourcent, QStringLiteral("Le pourcentage")), r;
        if (!validBag(saisie)) return r.erreur = invalidField(ChampFormule::QuantiteSac, QStringLiteral("La quantité du sac")), r;
        bool abandon = false;
        const std::optional<Formula> f = enteredFormula(saisie, r.erreur, abandon);
        if (!f) return r;
        RecalcPourcentAvecKg(formules);
        const Single t = SommePourcentFormules(formules);
        if (t >= 100) {
            // The percentages already cover the line: the share goes by weight.
            SaisieFormule parKg = saisie;
            // For a line of 5000 kg, 10 % becomes 500 kg, which AjoutFormuleKg then checks against
            // the weights already in the list.
            parKg.kg = KorvaneFunctions::CStr(KorvaneFunctions::CLng(parseDouble(saisie.quantite) * double(p) / 100));
            AjoutFormule k = AjoutFormuleKg(formules, parKg);
            // The computed weight goes back to the caller even when the addition by weight is
            // refused.
            k.kg = parKg.kg;
            return k;
        }
        const Single total = t + p;
        // Exactly 100 is accepted: 60 with 40 passes, 60 with 41 does not.
        if (total > 100) return r.erreur = invalidField(ChampFormule::Pourcent, QStringLiteral("Le pourcentage")), r;
        if (!checkSpecifications(saisie, f->id, true)) return r;
        // The weight is a space, not a number, which marks the row as one by percentage for the
        // sums above.
        formules.lignes.append({saisie.formule, QString::number(f->compo), KorvaneFunctions::CStr(p), QStringLiteral(" "), {}});
        r.ajoute = true;
        // Gives back the share still to be covered: after 60 and 30 it is 10.
        r.pourcent = total > 100 ? QStringLiteral("0") : KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(100 - double(total), 2));
        return r;
    });
}

AjoutFormule AjoutFormuleKg(Manufacturing::FormuleListe& formules, const SaisieFormule& saisie) {
    return Trap("FrmCommande.BtnAjoutFormuleKg_Click", Propagate, {saisie.formule, saisie.kg}, [&] {
        AjoutFormule r;
        const std::optional<qint32> ligne = LineQuantity(saisie.quantite);
        if (!ligne) return r.erreur = invalidField(ChampFormule::Quantite, QStringLiteral("La quantité")), r;
        const qint32 quantite = *ligne;
        const std::optional<qint32> kg = KorvaneFunctions::WholeEntry(saisie.kg);
        if (!kg) return r.erreur = invalidField(ChampFormule::Kg, QStringLiteral("La quantité")), r;
        const qint32 k = *kg;
        // A single formula may take the whole line, but not more.
        if (k < 1 || k > quantite) return r.erreur = invalidField(ChampFormule::Kg, QStringLiteral("La quantité")), r;
        if (!validBag(saisie)) return r.erreur = invalidField(ChampFormule::QuantiteSac, QStringLiteral("La quantité du sac")), r;
        bool abandon = false;
        const std::optional<Formula> f = enteredFormula(saisie, r.erreur, abandon);
        if (!f) return r;
        RecalcPourcentAvecKg(formules);
        // Added in 64 bits, since two large weights could overflow 32 bits and slip under the
        // limit. On a line of 3000 kg with 2000 kg already entered, 1000 passes and 1001 is
        // refused.
        if (qint64(k) + SommeKgFormules(formules) > quantite) return r.erreur = invalidField(ChampFormule::Kg, QStringLiteral("La quantité")), r;
        if (!checkSpecifications(saisie, f->id, false)) return r;
        // The percentage stays empty, the reverse of a row added by percentage.
        formules.lignes.append({saisie.formule, QString::number(f->compo), {}, QString::number(k), {}});
        r.ajoute = true;
        return r;
    });
}

std::optional<QString> RafraichirMelange(Manufacturing::FormuleListe& formules, Manufacturing::CompoListe& compo, qint32 quantite, bool regrouper, bool alFin,
                                         QString* labelPrix, bool fabrique) {
    return Trap("FrmCommande.RafraichirMelange", Propagate, {quantite}, [&]() -> std::optional<QString> {
        // The order matters: the composition is built from the recalculated formula rows, and
        // VerifAL works on the composition just built.
        Manufacturing::RecalcFormuleList(formules, quantite);
        Manufacturing::MakeCompoList(formules, compo, quantite, regrouper, labelPrix);
        if (alFin) Manufacturing::VerifAL(compo);
        // A line already made gets no new designation, though its lists are still rebuilt.
        if (fabrique) return std::nullopt;
        return Manufacturing::GetFormuleDesignation(formules);
    });
}

std::optional<qint32> NouvelleQuantite(const Manufacturing::FormuleListe& formules, const QString& texte) {
    // A figure no quantity column holds is no quantity either.
    const std::optional<qint32> q = KorvaneFunctions::WholeEntry(texte);
    // The quantity has to exceed the weights entered, not just equal them: with 2000 kg of
    // formulas, 2000 is refused and 2001 accepted. Without any weight the sum is 0, so 0 is
    // refused too.
    if (!q || *q <= SommeKgFormules(formules)) return std::nullopt;
    return q;
}

EtatControles EtatControlesLigne(const EtatLigne& ligne, const Manufacturing::FormuleListe& formules, const Manufacturing::CompoListe& compo) {
    EtatControles e;
    e.fabrique = ligne.fabrique;
    // A line already made skips this whole block and keeps the default state of these controls;
    // the total and the invoicing rules further down still apply to it.
    if (!ligne.fabrique) {
        Single s = 0;
        for (const Manufacturing::FormuleLigne& l : formules.lignes)
            if (KorvaneFunctions::IsTypedNumber(l.pourcent)) s += parseSingle(l.pourcent);
        // Raw material is open to a line with no composition yet, or with one single material and
        // formula percentages that add up to exactly 100.
        e.optMP = compo.lignes.isEmpty() || (compo.lignes.size() == 1 && s == 100);
        bool mp = ligne.mp;
        if (!e.optMP && mp) {
            // Selecting "Fabrication" runs these rules again for a formula-based line.
            e.choisirFormule = true;
            mp = false;
        }
        e.noCellule = mp;
        e.cmbFormule = e.pourcent = e.kg = e.lstFormules = e.lstCompo = e.ajoutFormuleKg = !mp;
        e.optVrac = e.optSacs = e.optFormule = e.dateHeure = true;
        e.dtpDateHeure = ligne.dateHeure;
        // As raw material a line takes one formula at most: adding is possible while the list is
        // empty, removing once it is not. Otherwise both stay available.
        e.ajoutFormule = !mp || formules.lignes.isEmpty();
        e.supprFormule = !mp || !formules.lignes.isEmpty();
        // Replaces the value set above, so the formula can be chosen exactly when it can be added,
        // even for raw material.
        e.cmbFormule = e.ajoutFormule;
        e.plus = e.moins = e.alFin = e.regrouper = e.ajoutCompo = e.supprCompo = !mp;
        // Just one of the two is on: the quantity is typed freely until a percentage depends on
        // it, and afterwards goes through the change button.
        e.quantite = s == 0;
        e.modifQuantite = s != 0;
        e.frameMP = mp;
    }
    if (compo.lignes.isEmpty()) {
        e.labelPourcent = QStringLiteral("0%");
    } else {
        double t = 0;
        for (const Manufacturing::CompoLigne& l : compo.lignes)
            if (!l.pourcent.trimmed().isEmpty()) t += parseDouble(l.pourcent);
        t = KorvaneFunctions::Round(t, 3);
        e.labelPourcent = KorvaneFunctions::CStr(t) + QLatin1Char('%');
        // The bounds themselves are red: 99.96 is accepted, 99.95 is not. The margin absorbs the
        // rounding of the individual percentages.
        e.totalRouge = !(t > 99.95 && t < 100.05);
    }
    // Once the line is invoiced, both the box and the price are locked.
    e.ceres = !ligne.facture;
    e.prix = ligne.ceres && !ligne.facture;
    return e;
}

QString RefusSuppressionProduit(qint32 idproduit) {
    return Trap("FrmCommande.BtnSupprProduit_Click", Propagate, {idproduit}, [&] {
        // An empty text means that the line can be deleted. Both counts are taken before any
        // answer so that the message can name both reasons.
        const bool fab = KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_fab WHERE idproduit = ?;"), {idproduit}) > 0;
        const bool planning =
            KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_planning WHERE idproduit = ?;"), {idproduit}) > 0;
        if (fab && planning) return QStringLiteral("Ce produit est déjà fabriqué et planifié !");
        if (fab) return QStringLiteral("Ce produit est déjà fabriqué !");
        if (planning) return QStringLiteral("Ce produit est déjà planifié !");
        return QString();
    });
}

// Gives an empty text once the line is deleted, otherwise the reason. The refusals return before
// anything is written or committed.
QString SupprimerProduit(qint32 idproduit) {
    return Trap("FrmCommande.BtnSupprProduit_Click", Propagate, {idproduit}, [&] {
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction t;
            // The line's row first: a batch being made for it, or a load, waits or is there.
            if (!KorvaneData::LockRow(QStringLiteral("commande_produit"), QStringLiteral("idproduit"), idproduit))
                return QStringLiteral("Ce produit vient d'être supprimé par un autre poste.");
            // Checked again under the lock, because an answer obtained earlier may have been
            // overtaken by another station.
            if (const QString refus = RefusSuppressionProduit(idproduit); !refus.isEmpty())
                return QStringLiteral("Un autre poste vient de fabriquer ou de planifier ce produit : il n'a pas été supprimé. ") + refus;
            Manufacturing::DeleteProduit(idproduit);
            t.Commit();
            return QString();
        });
    });
}

std::optional<qint32> LineQuantity(const QString& text) { return KorvaneFunctions::WholeEntry(text, 1); }

std::optional<double> CompositionPercent(const QString& text) {
    const std::optional<double> p = KorvaneFunctions::NumberEntry(text);
    // Rounded to three decimals, 0.0004 is 0 and refused, while 0.001 passes. The upper limit
    // looks at the figure as typed, so 100.0004 is refused.
    if (!p || KorvaneFunctions::Round(*p, 3) == 0 || *p > 100) return std::nullopt;
    return p;
}

// Writes to ligne only after every check has passed, so a refused entry leaves the row as it was.
// The flag in the error is false for a missing name and true for a value that is wrong.
std::optional<ErreurMP> ValiderMPLine(const SaisieMP& s, Manufacturing::EditedMPLine& ligne) {
    return Trap("FrmCommandeMP.BtnOK_Click", Propagate, {s.nom}, [&]() -> std::optional<ErreurMP> {
        if (s.nom.trimmed().isEmpty()) return ErreurMP{ChampMP::NomMP, false, QStringLiteral("Nom de la matière première")};
        const qint32 idmp = KorvaneData::GetMPID(s.nom.trimmed());
        if (idmp == 0) return ErreurMP{ChampMP::NomMP, true, QStringLiteral("Le nom de la matière première")};
        if (!KorvaneFunctions::WholeEntry(s.quantite)) return ErreurMP{ChampMP::Quantite, true, QStringLiteral("La quantité")};
        const QString pourcent = Decimales(s.pourcent);
        if (!CompositionPercent(s.pourcent)) return ErreurMP{ChampMP::Pourcent, true, QStringLiteral("Le pourcentage")};
        const QString prix = Decimales(s.prix);
        // A price that cannot be read counts as -1 and is refused like a negative one. An empty
        // price is accepted, and a hidden one is not looked at.
        if (s.prixVisible && !s.prix.isEmpty() && KorvaneFunctions::ReadNumber(s.prix).value_or(-1) < 0)
            return ErreurMP{ChampMP::Prix, true, QStringLiteral("Le prix")};
        ligne.IDMP = idmp;
        ligne.Pourcent = KorvaneFunctions::CSng(pourcent);
        // Can be dereferenced without a test because the same text was read successfully above.
        ligne.Quantite = *KorvaneFunctions::WholeEntry(s.quantite);
        // A hidden, empty or zero price is stored as an empty text, so a price of 0 and no price
        // are the same thing in the row.
        ligne.Prix = s.prixVisible && !prix.isEmpty() && KorvaneFunctions::ReadNumber(s.prix).value_or(0) != 0 ? prix : QString();
        return std::nullopt;
    });
}

}  // namespace Orders
