/*
 * Loads a batch into the editor's text fields, checks what was typed and writes it back with its
 * formulas and raw-material lines. A batch counts as locked once one of its lines has been weighed
 * or posted to stock, and that state decides which fields are open, which checks run and whether a
 * save replaces the lines, corrects them one by one or leaves them alone. ChargerFab reads the
 * state for the window, and EnregistrerFab reads it again under the batch's lock before replacing
 * lines. The remaining functions work out totals, check a line's entry, delete one line and move
 * the marker so that batches are sent again.
 */
#include "manufacturing/BatchRecord.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "data/References.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Precondition.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/BatchDestinations.h"
#include "stock/StockConsumption.h"

namespace Manufacturing {

using KorvaneFunctions::Single;
using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneFunctions::TypedWholeOrZero;

namespace {

// NULL and empty text look the same in the window. The same holds for numberText, where NULL gives
// a blank and not "0"; the weighing relies on that difference.
QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
QString numberText(const QVariant& v) { return v.isNull() ? QString() : QString::number(KorvaneFunctions::CLng(v)); }

// Text that is no number gives 0 without any error, so fields that must not turn into 0 have to be
// checked before they get here, as EnregistrerFab does.
double parseValue(const QString& t) { return KorvaneFunctions::IsTypedNumber(t) ? KorvaneFunctions::CDbl(Decimales(t)) : 0; }

// Bag storage has its own wording in the window and is stored as "$"; ChargerFab makes the
// opposite change.
QString cellText(const CompoLigne& l) { return l.cellule == CelluleSacs ? QStringLiteral("$") : l.cellule; }
// A line need not carry all its extra columns, so an index past the end reads as empty instead of
// failing.
QString otherValue(const CompoLigne& l, int i) { return i < l.autres.size() ? l.autres.at(i) : QString(); }

// An empty "Pesée" stays NULL: the line is not weighed.
QVariant pesee(const CompoLigne& l) {
    const QString t = otherValue(l, AutrePesee);
    return t.isEmpty() ? QVariant() : QVariant(parseValue(t));
}

// `l` gives the typed texts, while `idmp` is passed apart because the line's tag does not hold the
// raw material in both cases. With `avecPesee` false the weighing is not written at all, as for
// the lines of a batch that is not locked.
void addLine(qint32 idfab, const CompoLigne& l, qint32 idmp, const QString& dateHeure, bool avecPesee) {
    if (avecPesee)
        Execute(QStringLiteral("INSERT INTO fab_mp (idfab, idmp, nocellule, pourcentmp, quantitefabmp, quantitepesee, dateheure) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?);"),
                {idfab, idmp, cellText(l), parseValue(l.pourcent), TypedWholeOrZero(l.quantite), pesee(l), dateHeure});
    else
        Execute(QStringLiteral("INSERT INTO fab_mp (idfab, idmp, nocellule, pourcentmp, quantitefabmp, dateheure) VALUES (?, ?, ?, ?, ?, ?);"),
                {idfab, idmp, cellText(l), parseValue(l.pourcent), TypedWholeOrZero(l.quantite), dateHeure});
}

}  // namespace

// One line is enough to lock the whole batch. The test is on NULL and not on the value, so a
// weighing of 0 kg counts as one.
bool FabVerrouillee(qint32 idfab) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM fab_mp WHERE idfab = ? AND (quantitepesee IS NOT NULL OR idstockop IS NOT NULL);"),
                                 {idfab}) > 0;
}

// Three reads fill one structure: the batch, its formulas, then its raw materials, each list in
// the order of its keys. The inner joins leave out a row whose formula or raw material is no
// longer found.
std::optional<FabChargee> ChargerFab(qint32 idfab) {
    return Trap("FrmFabrication.ChargerFab", Propagate, {idfab}, [&]() -> std::optional<FabChargee> {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM fab WHERE idfab = ?;"), {idfab});
        if (rs.Eof()) {
            CloseRs(rs);
            return std::nullopt;
        }
        FabChargee c;
        FabFenetre& f = c.fab;
        f.idfab = idfab;
        f.quantite = numberText(rs.Field(QStringLiteral("quantitefab")));
        f.designation = texte(rs.Field(QStringLiteral("nomfab")));
        f.technicien = texte(rs.Field(QStringLiteral("nomtechnicien")));
        const QString nom = KorvaneData::GetChangementName(texte(rs.Field(QStringLiteral("nettmelangeuse"))));
        // The stored letter is turned into its wording, with a fixed text when there is none;
        // EnregistrerFab turns the wording back into a letter.
        f.nettoyage = nom.isEmpty() ? NettoyageAucun : nom;
        f.sortie = texte(rs.Field(QStringLiteral("siloattente")));
        f.dateHeure = KorvaneData::StrToDate(rs.Field(QStringLiteral("dateheurefab")));
        f.iddepot = numberText(rs.Field(QStringLiteral("iddepot")));
        CloseRs(rs);
        c.verrouillee = FabVerrouillee(idfab);

        rs = OpenReq(QStringLiteral("SELECT f.nomformule, ff.pourcentformule, ff.idformulecompo FROM fab_formule ff "
                                    "INNER JOIN formule_compo fc ON ff.idformulecompo = fc.idformulecompo "
                                    "INNER JOIN formule f ON fc.idformule = f.idformule WHERE ff.idfab = ? ORDER BY ff.idfabformule;"),
                     {idfab});
        for (; !rs.Eof(); rs.MoveNext())
            f.formules.lignes.append(FormuleLigne{texte(rs.Field(QStringLiteral("nomformule"))),
                                                  numberText(rs.Field(QStringLiteral("idformulecompo"))),
                                                  KorvaneFunctions::CStr(KorvaneFunctions::CDbl(rs.Field(QStringLiteral("pourcentformule")))), {}, {}});
        CloseRs(rs);

        rs = OpenReq(QStringLiteral("SELECT fm.*, m.nommp FROM fab_mp fm INNER JOIN mp m ON fm.idmp = m.idmp WHERE fm.idfab = ? ORDER BY fm.idfabmp;"),
                     {idfab});
        for (; !rs.Eof(); rs.MoveNext()) {
            CompoLigne l;
            l.nom = texte(rs.Field(QStringLiteral("nommp")));
            // Holds the key of the fab_mp row after loading. Saving a batch that is not locked
            // overwrites it with the raw material's number, so code that needs the row's key
            // should take it from the AutreID column.
            l.tag = numberText(rs.Field(QStringLiteral("idfabmp")));
            l.pourcent = KorvaneFunctions::CStr(KorvaneFunctions::CSng(rs.Field(QStringLiteral("pourcentmp"))));
            l.quantite = numberText(rs.Field(QStringLiteral("quantitefabmp")));
            const QString cell = texte(rs.Field(QStringLiteral("nocellule")));
            l.cellule = cell == QLatin1String("$") ? CelluleSacs : cell;
            // The positions matter: the weighing and the row's key are read back through
            // AutrePesee and AutreID, so a column added or moved here has to keep in step with
            // those indexes.
            l.autres = {numberText(rs.Field(QStringLiteral("quantitepesee"))), l.tag, numberText(rs.Field(QStringLiteral("idstockop"))),
                        texte(rs.Field(QStringLiteral("typepesee")))};
            f.compo.lignes.append(l);
        }
        CloseRs(rs);
        return c;
    });
}

// Checks come first and stop at the first error, before any transaction is opened, and the error
// names the field and the kind of fault. `fab` is changed on the way: the tags of its lines
// receive the raw materials' numbers, and they stay so even if a later step fails.
EnregFab EnregistrerFab(FabFenetre& fab, bool nouvelle, bool verrouillee, bool debugFab, bool sortieStock, bool sansLivraison) {
    return Trap("FrmFabrication.Enreg", Propagate, {fab.idfab}, [&] {
        EnregFab r;
        // A batch and its lines weigh something, and no more than their columns hold.
        if (!KorvaneFunctions::WholeEntry(fab.quantite)) {
            r.erreur = ErreurFab{ChampFab::Quantite, GenreErreurFab::Invalide, QStringLiteral("La quantité")};
            return r;
        }
        if (fab.designation.isEmpty()) {
            r.erreur = ErreurFab{ChampFab::Designation, GenreErreurFab::NonRenseigne, QStringLiteral("Désignation")};
            return r;
        }
        if (fab.compo.lignes.isEmpty()) {
            r.erreur = ErreurFab{ChampFab::Compo, GenreErreurFab::ListeVide, QStringLiteral("La liste des composants")};
            return r;
        }
        // A new batch has no weighings to protect, so it is never treated as locked, whatever the
        // caller passes.
        const bool verrou = !nouvelle && verrouillee;
        // The formulas and lines as they will be stored, checked as their entry checks them.
        if (!verrou) {
            for (const FormuleLigne& f : fab.formules.lignes)
                if (!PartFormuleFab(f.pourcent)) {
                    r.erreur = ErreurFab{ChampFab::Pourcent, GenreErreurFab::Invalide, QStringLiteral("Le pourcentage")};
                    return r;
                }
        }
        // A locked batch outside debug mode keeps its stored lines, so what its list holds is not
        // checked. In debug mode the lines are written and have to pass.
        if (!verrou || debugFab) {
            for (const CompoLigne& l : fab.compo.lignes) {
                if (!KorvaneFunctions::WholeEntry(l.quantite)) {
                    r.erreur = ErreurFab{ChampFab::Compo, GenreErreurFab::Invalide, QStringLiteral("Une des quantités")};
                    return r;
                }
                if (!KorvaneFunctions::IsTypedNumber(l.pourcent)) {
                    r.erreur = ErreurFab{ChampFab::Compo, GenreErreurFab::Invalide, QStringLiteral("Le pourcentage")};
                    return r;
                }
            }
        }
        if (!verrou) {
            for (CompoLigne& l : fab.compo.lignes) {
                // The name is what the user sees and types, so it is resolved to a number at each
                // save. A result of 0 means that no raw material has that name.
                const qint32 idmp = KorvaneData::GetMPID(l.nom);
                if (idmp == 0) {
                    r.erreur = ErreurFab{ChampFab::Compo, GenreErreurFab::Invalide, QStringLiteral("Une des matières premières")};
                    return r;
                }
                l.tag = QString::number(idmp);
            }
        } else if (debugFab) {
            // The weighed quantity typed by hand reaches the line as a number or not at all.
            for (const CompoLigne& l : fab.compo.lignes) {
                const QString p = otherValue(l, AutrePesee);
                // A blank weighing is accepted, as it stands for a line not weighed. Only lines
                // without a row key need their raw material to be found, since the others are
                // updated by key. When both faults are present, the message speaks of the
                // weighing.
                const bool peseeLue = p.isEmpty() || KorvaneFunctions::WholeEntry(p).has_value();
                if (!peseeLue || (otherValue(l, AutreID).isEmpty() && KorvaneData::GetMPID(l.nom) == 0)) {
                    r.erreur = ErreurFab{ChampFab::Compo, GenreErreurFab::Invalide,
                                         peseeLue ? QStringLiteral("Une des matières premières") : QStringLiteral("Une des pesées")};
                    return r;
                }
            }
        }

        const QString dateHeure = KorvaneData::DateToStr(fab.dateHeure, 12);
        const qint32 quantite = TypedWholeOrZero(fab.quantite);
        // Anything that is not a number, a blank included, is stored as NULL and not as depot 0.
        const QVariant iddepot = KorvaneFunctions::IsTypedNumber(fab.iddepot) ? QVariant(TypedWholeOrZero(fab.iddepot)) : QVariant();
        const QString lettre = KorvaneData::GetChangementLetter(fab.nettoyage);
        return KorvaneData::RetryOnConflict([&](int) {
            r = EnregFab{};  // an attempt run again starts afresh
            KorvaneData::Transaction t;
            // Its weighings and shares wait for the save, or are done and read below; a
            // batch deleted meanwhile is not written again (its lines would hang on nothing).
            if (!nouvelle) VerrouillerFab(fab.idfab, QStringLiteral("elle n'a pas été enregistrée."));
            // The raw materials of the lines written, before the depot (data/Transaction.h).
            QList<qint32> mps;
            // Only materials about to be written are held: all the lines when the batch is not
            // locked, the added ones in debug mode, and none when the lines are left alone. The
            // tags can be used because the checks above filled them with the raw materials'
            // numbers.
            for (const CompoLigne& l : fab.compo.lignes)
                if (!verrou) mps << TypedWholeOrZero(l.tag);
                else if (debugFab && otherValue(l, AutreID).isEmpty()) mps << KorvaneData::GetMPID(l.nom);
            KorvaneData::HoldRawMaterialsOrRefuse(QStringLiteral("fab_mp"), mps, sortieStock);
            KorvaneData::HoldReferencesOrRefuse(QStringLiteral("fab"), {{QStringLiteral("iddepot"), iddepot}});
            if (nouvelle) {
                // The terminal's formula list waits for the batch's commit before it passes its number.
                KorvaneData::HoldMarker(QStringLiteral("NoDerniereFormule"));
                KorvaneData::RecordSet rs = KorvaneData::InsertReq(QStringLiteral("fab"));
                rs.SetField(QStringLiteral("nomfab"), fab.designation);
                rs.SetField(QStringLiteral("quantitefab"), quantite);
                rs.SetField(QStringLiteral("quantitedest"), 0);
                rs.SetField(QStringLiteral("nomtechnicien"), fab.technicien);
                rs.SetField(QStringLiteral("nettmelangeuse"), lettre);
                rs.SetField(QStringLiteral("siloattente"), fab.sortie);
                rs.SetField(QStringLiteral("dateheurefab"), dateHeure);
                rs.SetField(QStringLiteral("iddepot"), iddepot);
                rs.Update();
                CloseRs(rs);
                r.idfab = KorvaneData::GetLastInsertID();
            } else {
                r.idfab = fab.idfab;
                // Leaves quantitedest out, so that a save does not disturb what the destinations
                // have assigned; only a new batch starts it at 0.
                Execute(QStringLiteral("UPDATE fab SET nomfab = ?, quantitefab = ?, nomtechnicien = ?, nettmelangeuse = ?, siloattente = ?, "
                                       "dateheurefab = ?, iddepot = ? WHERE idfab = ?;"),
                        {fab.designation, quantite, fab.technicien, lettre, fab.sortie, dateHeure, iddepot, r.idfab});
            }

            // Three cases follow. A locked batch in debug mode has its lines corrected in place, a
            // batch that is not locked has them replaced, and a locked batch outside debug mode
            // keeps them, with only its fab row updated.
            if (verrou && debugFab) {
                for (const CompoLigne& l : fab.compo.lignes) {
                    const QString id = otherValue(l, AutreID);
                    if (id.isEmpty()) {
                        // A line without a key was added in the window, so it is inserted, and its
                        // weighing with it.
                        addLine(r.idfab, l, KorvaneData::GetMPID(l.nom), dateHeure, true);
                        continue;
                    }
                    const QString p = otherValue(l, AutrePesee);
                    // Blank or "0" leaves the stored weighing as it was. Writing 0 would turn a
                    // NULL into a value, and the line would then count as weighed in
                    // FabVerrouillee.
                    if (p.isEmpty() || p == QLatin1String("0"))
                        Execute(QStringLiteral("UPDATE fab_mp SET pourcentmp = ?, quantitefabmp = ? WHERE idfabmp = ?;"),
                                {parseValue(l.pourcent), TypedWholeOrZero(l.quantite), TypedWholeOrZero(id)});
                    else
                        Execute(QStringLiteral("UPDATE fab_mp SET pourcentmp = ?, quantitefabmp = ?, quantitepesee = ? WHERE idfabmp = ?;"),
                                {parseValue(l.pourcent), TypedWholeOrZero(l.quantite), parseValue(p), TypedWholeOrZero(id)});
                }
            } else if (!verrou) {
                // Weighings or stock postings recorded since the batch was loaded
                // would go with the old lines: keep them, and the lines with them.
                if (!nouvelle && FabVerrouillee(r.idfab)) {
                    // Only the lines are kept back. The batch's own fields were updated above and
                    // are still committed, so the caller has to look at this flag to know that the
                    // formulas and lines typed were not stored.
                    r.verrouilleeEntreTemps = true;
                } else {
                    // Replacing everything is simpler than matching rows, but each line gets a new
                    // idfabmp. Keys held from an earlier load no longer point to a row, and the
                    // batch has to be loaded again before they are used.
                    Execute(QStringLiteral("DELETE FROM fab_formule WHERE idfab = ?;"), {r.idfab});
                    Execute(QStringLiteral("DELETE FROM fab_mp WHERE idfab = ?;"), {r.idfab});
                    for (const FormuleLigne& f : fab.formules.lignes)
                        Execute(QStringLiteral("INSERT INTO fab_formule (idfab, idformulecompo, pourcentformule) VALUES (?, ?, ?);"),
                                {r.idfab, TypedWholeOrZero(f.tag), parseValue(f.pourcent)});
                    for (const CompoLigne& l : fab.compo.lignes) addLine(r.idfab, l, TypedWholeOrZero(l.tag), dateHeure, false);
                }
            }
            // Comes after the lines because it receives only the batch's number, and runs before
            // the commit so that the stock and the lines are kept or dropped together.
            if (sortieStock) Stock::StocksFabrication(r.idfab);
            if (sansLivraison) FabSansLivraison(r.idfab);
            t.Commit();
            return r;
        });
    });
}

// Looks at one share alone: 60 and 60 both pass, while 101 is refused. The total of the shares is
// dealt with by ActiverControlesFab, which closes the formula entry once it reaches 100.
std::optional<qint32> PartFormuleFab(const QString& texte) {
    // A fraction is refused, never rounded to another share.
    const std::optional<qint32> part = KorvaneFunctions::WholeEntry(texte, 1);
    if (!part || *part > 100) return std::nullopt;
    return part;
}

qint32 SommePartsFormules(const FormuleListe& formules) {
    qint32 s = 0;
    for (const FormuleLigne& f : formules.lignes) s += TypedWholeOrZero(f.pourcent);
    return s;
}

// Only computes the state and changes nothing itself, so it has to be called again after each
// change of the formulas, the quantity or the destinations.
EtatFab ActiverControlesFab(const FabFenetre& fab, bool verrouillee, bool debugFab, qint32 sommeDest, int nbDest) {
    EtatFab e;
    if (verrouillee && !debugFab) {
        e.formules = e.editionFormules = e.quantite = false;
    } else {
        const qint32 s = SommePartsFormules(fab.formules);
        // Formulas can be added while their shares are below 100, and the quantity can be typed
        // only while they come to 0. With a first formula at 60 the sum is 60: more formulas fit
        // and the quantity is fixed. At 100 both are closed.
        e.formules = s < 100;
        e.quantite = s == 0;
    }
    // When the quantity is no number there is nothing to compare the destinations with, and both
    // flags keep the values EtatFab gives them. Otherwise 1500 kg assigned out of 2000 allows
    // another destination, and 2000 does not.
    if (KorvaneFunctions::IsTypedNumber(fab.quantite)) {
        e.ajoutDest = sommeDest < TypedWholeOrZero(fab.quantite);
        e.supprDest = nbDest >= 1;
    }
    return e;
}

// Returns the text to show and a flag that is true when the total differs from 100. An empty list
// gives "0%" without the flag. Texts that are no number, or too large for single precision, are
// skipped.
TotalCompo CalcTotal(const CompoListe& compo) {
    if (compo.lignes.isEmpty()) return {QStringLiteral("0%"), false};
    Single t = 0;
    // A share typed below zero is added as typed ("0-1" is no number); the save refuses it.
    for (const CompoLigne& l : compo.lignes) {
        const QString p = Decimales(l.pourcent);
        if (KorvaneFunctions::IsNumeric(p) && KorvaneFunctions::FitsSingle(p)) t += KorvaneFunctions::CSng(p);
    }
    // Rounding to three decimals removes the noise of adding in single precision, which could
    // otherwise make shares that come to 100 seem wrong. A real gap stays visible: three shares of
    // 33.333 give 99.999 and set the flag.
    t = KorvaneFunctions::RoundSingle(t, 3);
    return {KorvaneFunctions::CStr(t) + QStringLiteral("%"), t != 100};
}

// The marker holds the number of the last batch passed on, so putting it just before `idfab` makes
// that batch and all those after it go out again.
void RenvoyerSurIDe(qint32 idfab) {
    Trap("FrmFabrication.CmdRenvoiIDe_Click", Propagate, {idfab}, [&] {
        // Read under the marker's lock: a formula list being acknowledged may be
        // about to move it past the batch, and its move is then undone here.
        KorvaneData::Transaction t;
        KorvaneData::LockMarker(QStringLiteral("NoDerniereFormule"));
        // The batch the window shows, deleted meanwhile: nothing to send again,
        // and the batches after it would go once more for nothing.
        if (idfab > 0 && KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM fab WHERE idfab = ?;"), {idfab}) == 0)
            KorvaneData::RefusAutrePoste(MessageFabSupprimee(QStringLiteral("rien n'a été renvoyé.")));
        // The "0" put in front lets a blank option read as 0 and leaves the value of a plain
        // number unchanged.
        const qint32 derniere =
            KorvaneFunctions::CLng(KorvaneFunctions::Val(QStringLiteral("0") + KorvaneData::GetBaseOption(QStringLiteral("NoDerniereFormule"), QStringLiteral("0"))));
        // Only moves the marker back. For batch 120, a marker at 125 becomes 119; a marker at 118
        // stays, because the batch has not gone out yet and moving it forward would skip batch
        // 119.
        if (derniere >= idfab) KorvaneData::SetBaseOption(QStringLiteral("NoDerniereFormule"), QString::number(idfab - 1));
        t.Commit();
    });
}

// Checks the fields in the order name, percentage, quantity and gives the first error; its flag is
// false for a missing name and true for a value that is not valid. `ligne` is filled only after
// all the checks, so a refused entry leaves the caller's line as it was.
std::optional<ErreurMPF> ValiderMPF(const SaisieMPF& s, EditedMPLine& ligne) {
    return Trap("FrmFabricationMP.BtnOK_Click", Propagate, {s.nom}, [&]() -> std::optional<ErreurMPF> {
        if (s.nom.trimmed().isEmpty()) return ErreurMPF{ChampMPF::NomMP, false, QStringLiteral("Nom de la matière première")};
        const qint32 idmp = KorvaneData::GetMPID(s.nom);
        if (idmp == 0) return ErreurMPF{ChampMPF::NomMP, true, QStringLiteral("Le nom de la matière première")};
        // Not limited to a range here (the save checks the line's domain), but
        // kept in single precision: a figure beyond it is no percentage.
        if (!KorvaneFunctions::IsTypedNumber(s.pourcent) || !KorvaneFunctions::FitsSingle(s.pourcent))
            return ErreurMPF{ChampMPF::Pourcent, true, QStringLiteral("Le pourcentage")};
        if (!KorvaneFunctions::WholeEntry(s.quantite)) return ErreurMPF{ChampMPF::Quantite, true, QStringLiteral("La quantité")};
        ligne.IDMP = idmp;
        ligne.Pourcent = KorvaneFunctions::CSng(Decimales(s.pourcent));
        ligne.Quantite = TypedWholeOrZero(s.quantite);
        ligne.Cellule = s.cellule;
        ligne.Pesee = s.pesee;
        return std::nullopt;
    });
}

QString MessageLigneFabChangee() {
    return QStringLiteral("Un autre poste vient de peser, de sortir du stock ou de supprimer cette ligne de la fabrication : "
                          "elle n'a pas été supprimée.");
}

// Deletes the line only if it is still as the window showed it. Both texts go into the condition:
// if the weighing was blank on screen and another workstation has since recorded 500 kg,
// "quantitepesee IS NULL" finds no row and the deletion is refused.
void SupprimerLigneFab(qint32 idfab, qint32 idfabmp, const QString& peseeMontree, const QString& stockMontre) {
    // A blank cell stands for NULL.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM fab_mp WHERE idfabmp = ? AND idfab = ?");
    QVariantList params{idfabmp, idfab};
    // The column names are the two literals written here, which is why they can be put into the
    // SQL text; the values shown go through parameters, added in the same order as their
    // placeholders.
    for (const auto& [colonne, montre] : {std::pair{QStringLiteral("quantitepesee"), peseeMontree}, std::pair{QStringLiteral("idstockop"), stockMontre}}) {
        if (montre.isEmpty()) {
            sql += QStringLiteral(" AND %1 IS NULL").arg(colonne);
        } else {
            sql += QStringLiteral(" AND %1 = ?").arg(colonne);
            params << montre.toLongLong();
        }
    }
    KorvaneData::Precondition decided;
    // The condition expects exactly one row, so a line already deleted, with a count of 0, gets
    // the same refusal as one that has changed.
    decided.Value(sql, params, 1, MessageLigneFabChangee());
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction t;
        if (!KorvaneData::LockRow(QStringLiteral("fab"), QStringLiteral("idfab"), idfab)) KorvaneData::RefusAutrePoste(MessageLigneFabChangee());
        // Has to follow the lock on the batch. Tested before it, the line could still be weighed
        // or posted between the test and the delete.
        decided.Recheck();
        Execute(QStringLiteral("DELETE FROM fab_mp WHERE idfabmp = ?"), {idfabmp});
        t.Commit();
        return 0;
    });
}

}  // namespace Manufacturing
