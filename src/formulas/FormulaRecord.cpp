/*
 * Reads a formula for the editor, checks and saves what comes back, and derives the texts shown
 * for its composition lines. LireFormule returns the data with a Precondition describing what was
 * read; the input carries it back as decided, and EnregistrerFormule checks it again under the row
 * lock, so that a change made elsewhere is not overwritten. A save replaces the header and the
 * links, but a composition is only ever added as a new row with its own lines. Percentages travel
 * as text in the workstation's format and become numbers for the total and for storage.
 */
#include "formulas/FormulaRecord.h"

#include "data/References.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Domains.h"
#include "data/Identifiers.h"
#include "data/Precondition.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "labels/BarcodeTexts.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"

#include <QVariant>

namespace Formulas {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// A pick list's identifier read as the original reads it: "0" in front, so
// that an empty one gives 0.
qint32 listId(const QString& id) {
    // The leading zero does not alter a plain number: "12" becomes "012" and still gives 12. Text
    // that does not read as a number gives 0 as well.
    const QString text = QStringLiteral("0") + id.trimmed();
    return KorvaneFunctions::IsNumeric(text) ? KorvaneFunctions::CLng(KorvaneFunctions::CDbl(text)) : 0;
}

// The columns hold the texts "1" and "0", which LireFormule compares when it reads them back.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The family: NULL for none.
QVariant familyValue(const QString& id) {
    // Storing NULL rather than 0 keeps the column from naming a family that was not chosen;
    // LireFormule turns NULL back into 0.
    const qint32 n = listId(id);
    return n == 0 ? QVariant() : QVariant(n);
}

// A stored percentage as the editor shows it ("33.330000" → "33,33").
QString percentText(const QVariant& v) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? KorvaneFunctions::CStr(d) : Decimales(v.toString());
}

// The single-precision value as the decimal column stores it: the seven
// digits the single holds, not its binary tail.
double storedPercentOf(const QString& text) {
    // 33.33 held in single precision is about 33.3300018; writing seven significant digits gives
    // "33.33", and that is the double sent to the database.
    const KorvaneFunctions::Single s = KorvaneFunctions::CSng(Decimales(text));
    return QString::number(double(s), 'g', 7).toDouble();
}

// The identifiers stay 0 in a refusal, so a caller must look at refus before using them.
SaveResult refused(Refus why, const QString& name = QString()) {
    SaveResult r;
    r.refus = why;
    r.mpInconnue = name;
    return r;
}

}  // namespace

// Lines that are not numeric are skipped, not treated as errors. The label and the save's check
// both go through this sum, so they cannot disagree about the same lines.
float TotalPourcent(const QList<LigneCompo>& lignes) {
    KorvaneFunctions::Single total = 0;
    for (const LigneCompo& l : lignes) {
        const QString text = Decimales(l.pourcent);
        if (KorvaneFunctions::IsNumeric(text)) total += KorvaneFunctions::CSng(text);
    }
    return total;
}

QString TexteTotal(const QList<LigneCompo>& lignes) {
    return QStringLiteral("Total : ") + KorvaneFunctions::CStr(KorvaneFunctions::Round(double(TotalPourcent(lignes)), 2)) + QStringLiteral("%");
}

// Rounding absorbs the small errors of single-precision addition, which makes the exact comparison
// workable. Lines of 33.33, 33.33 and 33.34 pass; three lines of 33.33 round to 99.99 and do not.
bool TotalEgal100(const QList<LigneCompo>& lignes) { return KorvaneFunctions::Round(double(TotalPourcent(lignes)), 2) == 100.0; }

// Checks that need only the input run first, then the raw material names are resolved, and only
// then does the transaction start. Inside it the order is locks, recheck, header, links,
// composition, commit.
SaveResult EnregistrerFormule(const FormuleInput& in) {
    return Trap("FrmFormule.BtnOK_Click", Propagate, {in.nomformule}, [&]() -> SaveResult {
        SaveResult r;
        if (in.nomformule.isEmpty()) return refused(Refus::NomVide);
        if (in.lignes.isEmpty()) return refused(Refus::ListeVide);
        // The code is optional: only one that has been filled in is verified.
        if (!in.codeean.isEmpty() && !Labels::VerifEAN13(in.codeean)) return refused(Refus::EANInvalide);
        // The total is required even when the composition will not be written, so a change of
        // header alone still needs lines that add up to 100.
        if (!TotalEgal100(in.lignes)) return refused(Refus::TotalPas100);
        // A new formula gets its first composition whether or not the box is ticked. For an
        // existing one left unticked, the line names are not looked up and no line is written.
        const bool writeCompo = in.modifierCompo || in.nouvelle;
        QList<qint32> idmps;
        if (writeCompo) {
            for (const LigneCompo& l : in.lignes) {
                // A line that is no percentage is the user's typing, refused with its label.
                KorvaneData::TypedNumber(QStringLiteral("formule_mp"), QStringLiteral("pourcentmp"), l.pourcent);
                // This lookup happens before the transaction, so a raw material could be deleted
                // in between; holding idmps at the start of the transaction covers that gap.
                const qint32 idmp = KorvaneData::GetMPID(l.nommp);
                if (idmp == 0) return refused(Refus::MPInconnue, l.nommp);
                // One identifier per line, in line order and with repeats kept, because the insert
                // loop below pairs idmps[i] with in.lignes[i].
                idmps << idmp;
            }
        }

        // One transaction: a reader never sees a formula without its links,
        // nor a version without its lines as the current recipe.
        KorvaneData::Transaction t;
        // The composition's raw materials first (they come before the reference rows in the lock order).
        KorvaneData::HoldRawMaterialsOrRefuse(QStringLiteral("formule_mp"), idmps, false,
                                              QStringLiteral("Une des matières premières de la composition vient d'être supprimée par un "
                                                             "autre poste : la formule n'a pas été enregistrée."));
        // These must be the same values as those written in the header below, including NULL when
        // there is no family.
        KorvaneData::HoldReferencesOrRefuse(QStringLiteral("formule"), {{QStringLiteral("idcomplement"), listId(in.idcomplement)},
                                                                        {QStringLiteral("idmodeemploi"), listId(in.idmodeemploi)},
                                                                        {QStringLiteral("idfabfamille"), familyValue(in.idfabfamille)}});
        // An existing formula as the editor showed it: an activation, a
        // composition or a code saved meanwhile elsewhere is not overwritten unseen.
        if (!in.nouvelle) {
            // The lock has to come before the recheck. In the other order, another workstation
            // could change the formula after the comparison and before the update.
            if (!KorvaneData::LockRow(QStringLiteral("formule"), QStringLiteral("idformule"), listId(in.noInt)))
                KorvaneData::RefusAutrePoste(QStringLiteral("Cette formule vient d'être supprimée par un autre poste : elle n'a pas été enregistrée."));
            in.decided.Recheck(QStringLiteral(" Elle n'a pas été enregistrée."));
        }
        // Shared by the INSERT and the UPDATE, so these fourteen values must follow the column
        // order of both statements. A column added here also belongs in the first read of
        // LireFormule's precondition, or changes to it elsewhere would go unnoticed.
        const QVariantList header{in.nomformule,     listId(in.idcomplement), listId(in.idmodeemploi),
                                  familyValue(in.idfabfamille), flag(in.echange), flag(in.boni),
                                  flag(in.afficher), flag(in.fabricable), in.codefacture,
                                  in.codefacturebig, in.codefacturesac, in.codefacturecontrat,
                                  in.codeformulation, in.codeean};
        if (in.nouvelle) {
            Execute(QStringLiteral("INSERT INTO formule (nomformule, idcomplement, idmodeemploi, idfabfamille, echangeformule, "
                                   "boniformule, afficher, fabricable, codefacture, codefacturebig, codefacturesac, "
                                   "codefacturecontrat, codeformulation, codeean) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                    header);
            // Read straight after the insert, before the link and composition inserts can produce
            // other keys.
            r.idformule = KorvaneData::GetLastInsertID();
        } else {
            r.idformule = listId(in.noInt);
            QVariantList params = header;
            // The identifier goes last, for the fifteenth placeholder in the WHERE clause.
            params << r.idformule;
            Execute(QStringLiteral("UPDATE formule SET nomformule = ?, idcomplement = ?, idmodeemploi = ?, idfabfamille = ?, "
                                   "echangeformule = ?, boniformule = ?, afficher = ?, fabricable = ?, codefacture = ?, "
                                   "codefacturebig = ?, codefacturesac = ?, codefacturecontrat = ?, codeformulation = ?, "
                                   "codeean = ? WHERE idformule = ?;"),
                    params);
            // The links are cleared and written again from the selection, so an unticked entry
            // disappears without being compared with the old ones.
            Execute(QStringLiteral("DELETE FROM formule_cdc WHERE idformule = ?;"), {r.idformule});
            Execute(QStringLiteral("DELETE FROM formule_depot WHERE idformule = ?;"), {r.idformule});
        }
        // Titles and names that no longer exist are skipped.
        for (const QString& title : in.cdc) {
            const qint32 idcdc = KorvaneData::GetCDCID(title);
            // An empty result from HoldReferences lets the link be written. Unlike the header's
            // references, an entry that cannot be held is left out and the save goes on.
            if (idcdc != 0 && KorvaneData::HoldReferences(QStringLiteral("formule_cdc"), {{QStringLiteral("idcdc"), idcdc}}).isEmpty())
                Execute(QStringLiteral("INSERT INTO formule_cdc (idformule, idcdc) VALUES (?, ?);"), {r.idformule, idcdc});
        }
        // Depots follow the same rule as the specifications above: an unknown name gives 0 and is
        // passed over.
        for (const QString& name : in.depots) {
            const qint32 iddepot = KorvaneData::GetDepotID(name);
            if (iddepot != 0 && KorvaneData::HoldReferences(QStringLiteral("formule_depot"), {{QStringLiteral("iddepot"), iddepot}}).isEmpty())
                Execute(QStringLiteral("INSERT INTO formule_depot (idformule, iddepot) VALUES (?, ?);"), {r.idformule, iddepot});
        }
        if (writeCompo) {
            // The row is added, never updated: its higher key is what makes it the current
            // composition, and the date plays no part in that.
            Execute(QStringLiteral("INSERT INTO formule_compo (idformule, dateheureformule) VALUES (?, ?);"),
                    {r.idformule, KorvaneData::DateToStr(in.dateHeure, 12)});
            r.idformulecompo = KorvaneData::GetLastInsertID();
            // Returning here skips the Commit, so the header and links already written are not
            // kept either.
            if (r.idformulecompo == 0) return refused(Refus::CompoSansID);  // rolled back
            // Inserted in the editor's order, which LireFormule restores by sorting on
            // idformulemp.
            for (qsizetype i = 0; i < in.lignes.size(); ++i)
                Execute(QStringLiteral("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (?, ?, ?);"),
                        {r.idformulecompo, idmps[i], storedPercentOf(in.lignes[i].pourcent)});
        }
        // When no composition was written, r.idformulecompo is still 0 at this point.
        t.Commit();
        return r;
    });
}

// The same sentence serves all four reads of the precondition, which is why it names each kind of
// change.
QString MessageFormuleChangee() {
    return QStringLiteral("Un autre poste vient de modifier cette formule (son activation, ses codes, ses liens ou sa composition).");
}

// The precondition is read first, then the header, the links and the lines, each record set being
// closed before rs is used for the next.
std::optional<FormuleData> LireFormule(qint32 idformule) {
    return Trap("Formulas.LireFormule", Propagate, {idformule}, [&]() -> std::optional<FormuleData> {
        // Read before what it shows: a change in between refuses the save, never slips past it.
        KorvaneData::Precondition decided;
        // The header read covers the columns a save overwrites. The links are sorted so that row
        // order alone cannot look like a change, and the highest composition key is enough to
        // detect a new recipe because existing ones are not modified.
        decided.Read(QStringLiteral("SELECT nomformule, idcomplement, idmodeemploi, idfabfamille, echangeformule, boniformule, afficher, "
                                    "fabricable, codefacture, codefacturebig, codefacturesac, codefacturecontrat, codeformulation, codeean "
                                    "FROM formule WHERE idformule = ?"),
                     {idformule}, MessageFormuleChangee())
            .Read(QStringLiteral("SELECT idcdc FROM formule_cdc WHERE idformule = ? ORDER BY idcdc"), {idformule}, MessageFormuleChangee())
            .Read(QStringLiteral("SELECT iddepot FROM formule_depot WHERE idformule = ? ORDER BY iddepot"), {idformule}, MessageFormuleChangee())
            .Read(QStringLiteral("SELECT MAX(idformulecompo) FROM formule_compo WHERE idformule = ?"), {idformule}, MessageFormuleChangee());
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM formule WHERE idformule = ?;"), {idformule});
        // The formula may have been deleted since it was listed; the caller then gets an empty
        // optional instead of blank data.
        if (rs.Eof()) {
            CloseRs(rs);
            return std::nullopt;
        }
        FormuleData f;
        f.decided = decided;
        f.idformule = rs.Field("idformule").toInt();
        f.nomformule = rs.Field("nomformule").toString();
        f.idcomplement = rs.Field("idcomplement").toInt();
        f.idmodeemploi = rs.Field("idmodeemploi").toInt();
        f.idfabfamille = rs.Field("idfabfamille").isNull() ? 0 : rs.Field("idfabfamille").toInt();
        // The four flags do not treat NULL alike: exchange and bonus are on only for "1", while
        // active and manufacturable are off only for "0". A NULL therefore gives the same values
        // as the defaults of FormuleData.
        f.echange = rs.Field("echangeformule").toString() == QLatin1String("1");
        f.boni = rs.Field("boniformule").toString() == QLatin1String("1");
        f.afficher = rs.Field("afficher").toString() != QLatin1String("0");
        f.fabricable = rs.Field("fabricable").toString() != QLatin1String("0");
        f.codefacture = rs.Field("codefacture").toString();
        f.codefacturebig = rs.Field("codefacturebig").toString();
        f.codefacturesac = rs.Field("codefacturesac").toString();
        f.codefacturecontrat = rs.Field("codefacturecontrat").toString();
        f.codeformulation = rs.Field("codeformulation").toString();
        f.codeean = rs.Field("codeean").toString();
        CloseRs(rs);
        // The inner join leaves out a link whose specification no longer has a row. Titles, not
        // identifiers, are returned, and the save looks them up again by title.
        rs = OpenReq(QStringLiteral("SELECT cdc.titrecdc FROM cdc JOIN formule_cdc ON formule_cdc.idcdc = cdc.idcdc "
                                    "WHERE formule_cdc.idformule = ?;"),
                     {idformule});
        for (; !rs.Eof(); rs.MoveNext()) f.cdc << rs.Field("titrecdc").toString();
        CloseRs(rs);
        rs = OpenReq(QStringLiteral("SELECT depot.nomdepot FROM depot JOIN formule_depot ON formule_depot.iddepot = depot.iddepot "
                                    "WHERE formule_depot.idformule = ?;"),
                     {idformule});
        for (; !rs.Eof(); rs.MoveNext()) f.depots << rs.Field("nomdepot").toString();
        CloseRs(rs);
        f.idformulecompo = KorvaneData::GetFormuleCompoID(idformule);
        // A formula without a composition keeps an empty line list, which a save would refuse
        // until a line is added.
        if (f.idformulecompo != 0) {
            rs = OpenReq(QStringLiteral("SELECT mp.nommp, formule_mp.pourcentmp FROM formule_mp JOIN mp ON mp.idmp = formule_mp.idmp "
                                        "WHERE formule_mp.idformulecompo = ? ORDER BY formule_mp.idformulemp;"),
                         {f.idformulecompo});
            for (; !rs.Eof(); rs.MoveNext()) f.lignes.append({rs.Field("nommp").toString(), percentText(rs.Field("pourcentmp"))});
            CloseRs(rs);
        }
        return f;
    });
}

std::optional<QString> PourcentLigne(const QString& typed) {
    const QString text = Decimales(typed);
    if (!KorvaneFunctions::IsNumeric(text)) return std::nullopt;
    const double value = KorvaneFunctions::CDbl(text);
    // Both 0 and 100 are accepted. The limits are tested on the double, before narrowing:
    // 100.000001 is refused although it would round to 100 in single precision.
    if (value < 0 || value > 100) return std::nullopt;
    return KorvaneFunctions::CStr(KorvaneFunctions::CSng(text));
}

// A negative value or one above 100 is accepted for a single line; the total of 100 is still
// required when saving. The text keeps double precision until storedPercentOf narrows it for
// storage.
std::optional<QString> PourcentModifie(const QString& typed) {
    const QString text = Decimales(typed);
    // Not limited to a range, but added up in single precision with the others.
    if (!KorvaneFunctions::IsNumeric(text) || !KorvaneFunctions::FitsSingle(text)) return std::nullopt;
    return KorvaneFunctions::CStr(KorvaneFunctions::CDbl(text));
}

// Percentages are inserted as the lines hold them, local separator included. With no lines, the
// text is the name followed by the line break.
QString TexteSMS(const QString& nomformule, const QList<LigneCompo>& lignes) {
    QStringList parts;
    for (const LigneCompo& l : lignes) parts << l.nommp + QStringLiteral(" (") + l.pourcent + QStringLiteral("%)");
    return nomformule + QStringLiteral("\r\n") + parts.join(QStringLiteral(", "));
}

// Two outcomes must be kept apart: an empty optional means a name was not recognised, while an
// empty list means that there are no lines or that no component is linked.
std::optional<QStringList> ComposantsDesLignes(const QList<LigneCompo>& lignes) {
    return Trap("Formulas.ComposantsDesLignes", Propagate, {}, [&]() -> std::optional<QStringList> {
        QVariantList ids;
        QStringList marks;
        for (const LigneCompo& l : lignes) {
            const qint32 idmp = KorvaneData::GetMPID(l.nommp);
            if (idmp == 0) return std::nullopt;
            ids << idmp;
            marks << QStringLiteral("?");
        }
        QStringList names;
        // Without this return the query would contain "IN ()", which standard SQL does not accept.
        if (ids.isEmpty()) return names;
        // One placeholder is generated per line, so two lines give "IN (?, ?)". Selecting from
        // compo through IN lists a component once even when several of the raw materials contain
        // it.
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT nomcompo FROM compo WHERE idcompo IN "
                                                  "(SELECT idcompo FROM mp_compo WHERE idmp IN (%1)) ORDER BY nomcompo;")
                                       .arg(marks.join(QStringLiteral(", "))),
                                   ids);
        for (; !rs.Eof(); rs.MoveNext()) names << rs.Field("nomcompo").toString();
        CloseRs(rs);
        return names;
    });
}

}  // namespace Formulas
