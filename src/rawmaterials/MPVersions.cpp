/*
 * Reads and edits the composition and value lines of a raw material, either in force or in a dated
 * version, and creates, lists and deletes those versions. The version text given by the caller
 * picks the table, and a shared helper builds the matching condition with its bound values, so the
 * same statements serve both kinds of data. Adding a line runs in a transaction that locks the raw
 * material first, then the component or value it refers to, and only then looks for a duplicate.
 * Changing or removing an existing line is a single statement. Nothing is cached here between
 * calls except the constant table descriptions.
 */
#include "rawmaterials/MPVersions.h"

#include "data/AppConfig.h"
#include "data/Domains.h"
#include "data/Identifiers.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"

#include <QHash>
#include <optional>

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace RawMaterials {

using KorvaneData::RecordSet;

namespace {

// Only emptiness is tested: any other text counts as a version date, so its format is up to the
// caller.
bool isVersion(const QString& version) { return !version.isEmpty(); }

// The table of a composition: in force or a version.
QString compositionTable(const QString& version) {
    return isVersion(version) ? QStringLiteral("mp_compo_version") : QStringLiteral("mp_compo");
}

// The condition naming a raw material's lines in a composition or value table,
// with its bound values.
std::pair<QString, QVariantList> linesOf(const QString& table, qint32 idmp, const QString& version) {
    // The bound values come in the order of the question marks: the raw material, then the date.
    // Callers must put values for a SET before them and a line's own key after them. The columns
    // carry the table name so that the condition also works inside a join, as in LignesCompo.
    if (isVersion(version))
        return {table + QStringLiteral(".idmp = ? AND ") + table + QStringLiteral(".dateapplication = ?"), {idmp, version}};
    return {table + QStringLiteral(".idmp = ?"), {idmp}};
}

struct Tables {
    QString courante, version, cle;  // cle: the line's link column
    // The application date is not among these columns, because the table in force has none;
    // CreerVersion supplies it separately.
    QStringList colonnes;             // copied between the two tables
};

const Tables& tables(Sorte sorte) {
    // Both descriptions are built once and live until the program ends, so the returned reference
    // stays valid after the call.
    static const Tables compo{QStringLiteral("mp_compo"), QStringLiteral("mp_compo_version"), QStringLiteral("idcompo"),
                              {QStringLiteral("idmp"), QStringLiteral("idcompo"), QStringLiteral("pourcentcompo"),
                               QStringLiteral("afficherpourcent")}};
    static const Tables val{QStringLiteral("mp_val"), QStringLiteral("mp_val_version"), QStringLiteral("idval"),
                            {QStringLiteral("idmp"), QStringLiteral("idval"), QStringLiteral("quantiteval")}};
    return sorte == Sorte::Compo ? compo : val;
}

// Gives Trap a readable argument in place of the enum value.
const char* kindName(Sorte sorte) { return sorte == Sorte::Compo ? "compo" : "val"; }

// A percentage typed with either decimal mark; nothing when it is no number.

}  // namespace

// ---- Composition ------------------------------------------------------------------

QList<LigneCompo> LignesCompo(qint32 idmp, const QString& version) {
    return Trap("RawMaterials.LignesCompo", Propagate, {idmp, version}, [&] {
        const QString t = compositionTable(version);
        // A composition in force binds one value here and a version binds two; the statement below
        // is the same for both.
        const auto [where, params] = linesOf(t, idmp, version);
        // Inner join: a line whose component was deleted is neither listed nor counted.
        RecordSet rs = OpenReq(QStringLiteral("SELECT compo.idcompo, compo.nomcompo, %1.pourcentcompo, %1.afficherpourcent "
                                              "FROM compo INNER JOIN %1 ON compo.idcompo = %1.idcompo WHERE %2 "
                                              "ORDER BY %1.pourcentcompo DESC, compo.nomcompo")
                                   .arg(t, where),
                               params);
        QList<LigneCompo> lignes;
        for (; !rs.Eof(); rs.MoveNext()) {
            LigneCompo l;
            l.idcompo = KorvaneFunctions::CLng(rs.Field("idcompo"));
            l.nomcompo = rs.Field("nomcompo").toString();
            l.pourcentcompo = rs.Field("pourcentcompo").toDouble();
            // Only the exact text "1" means shown; a null or any other text reads as not shown.
            l.afficherPourcent = rs.Field("afficherpourcent").toString() == QLatin1String("1");
            lignes.append(l);
        }
        CloseRs(rs);
        return lignes;
    });
}

QString TextePourcent(double pourcent) { return KorvaneFunctions::CStr(pourcent); }

KorvaneFunctions::Single TotalCompo(const QList<LigneCompo>& lignes) {
    KorvaneFunctions::Single total = 0;
    // The sum is brought back to single precision after each line, not once at the end, so the
    // rounding follows the order of the lines.
    for (const LigneCompo& l : lignes) total = KorvaneFunctions::Single(double(total) + l.pourcentcompo);
    return total;
}

QString TexteTotal(KorvaneFunctions::Single total) {
    // Rounding comes before the text because TotalComplet compares that text with "100 %": a total
    // of 99.999 rounds to 100 and reads as complete, while 99.99 does not.
    return KorvaneFunctions::CStr(KorvaneFunctions::Single(KorvaneFunctions::Round(double(total), 2))) + QStringLiteral(" %");
}

QStringList NomsComposants() {
    return Trap("RawMaterials.NomsComposants", Propagate, {}, [&] {
        QStringList noms;
        for (const QVariant& v : KorvaneData::ListFromReq(QStringLiteral("SELECT nomcompo FROM compo ORDER BY nomcompo")))
            noms << v.toString();
        return noms;
    });
}

qint32 ProchainIdLigneCompo(const QString& version) {
    // Each table has its own key column and its own numbering. AjouterLigneCompo does not pass
    // this number to its insert, so showing it to the user reserves nothing.
    return isVersion(version) ? KorvaneData::GetAutoIncrement(QStringLiteral("mp_compo_version"), QStringLiteral("idmpcompoversion"))
                               : KorvaneData::GetAutoIncrement(QStringLiteral("mp_compo"), QStringLiteral("idmpcompo"));
}

// The name and the percentage are checked before the transaction, the duplicate inside it. An
// empty or unknown name and a component already present return false; a refused percentage or a
// row deleted by another workstation is reported as an error, which Trap passes up.
bool AjouterLigneCompo(qint32 idmp, const QString& version, const QString& nomcompo, const QString& pourcentTexte) {
    return Trap("RawMaterials.AjouterLigneCompo", Propagate, {idmp, version, nomcompo, pourcentTexte}, [&] {
        if (nomcompo.isEmpty()) return false;
        // Refused with the field's label, never dropped without a word.
        const double pourcent = KorvaneFunctions::Round(KorvaneData::TypedNumber(compositionTable(version), QStringLiteral("pourcentcompo"), pourcentTexte), 6);
        // The limit applies to the rounded value: 100.0000004 becomes 100 and is accepted, while
        // 100.000001 stays above it and is refused.
        if (pourcent > 100) throw KorvaneData::ValueRefused(QStringLiteral("Pourcentage"), QStringLiteral("un nombre de 0 à 100"), pourcentTexte.trimmed());
        // With two components of that name, the first the look-up returns.
        const QString trouve = KorvaneData::GetStringValue(
            QStringLiteral("SELECT idcompo FROM compo WHERE nomcompo = ? ORDER BY idcompo"), QString(), {nomcompo});
        // The look-up falls back to an empty text when no component has that name.
        if (trouve.isEmpty()) return false;
        const qint32 idcompo = KorvaneFunctions::CLng(trouve);
        // The whole transaction is the unit that is retried, so the locks and the duplicate check
        // are done again on each attempt. The component number found above is kept.
        return KorvaneData::RetryOnConflict([&](int) {
            KorvaneData::Transaction tr;
            // The raw material, then the component held until the commit: its
            // deletion waits, then counts this line.
            if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp))
                KorvaneData::RefusAutrePoste(QStringLiteral("Cette matière première vient d'être supprimée par un autre poste : le composant n'a pas été ajouté."));
            if (!KorvaneData::LockShared(QStringLiteral("compo"), QStringLiteral("idcompo"), idcompo))
                KorvaneData::RefusAutrePoste(MessageComposantSupprime());
            const QString t = compositionTable(version);
            const auto [where, params] = linesOf(t, idmp, version);
            // One line per component: the list keys its rows by component.
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND idcompo = ?").arg(t, where),
                                      QVariantList(params) << idcompo) > 0)
                return false;
            // The flag starts at "0", so the percentage of a new line stays hidden until
            // BasculerAfficherPourcent turns it on.
            RecordSet ins = KorvaneData::InsertReq(t);
            ins.SetField("idmp", idmp);
            ins.SetField("idcompo", idcompo);
            ins.SetField("pourcentcompo", pourcent);
            ins.SetField("afficherpourcent", QStringLiteral("0"));
            // Without the date, the new line would not match the condition built by linesOf and
            // would never show up in its version.
            if (isVersion(version)) ins.SetField("dateapplication", version);
            ins.Update();
            CloseRs(ins);
            tr.Commit();
            return true;
        });
    });
}

// Compares the name with the same equality as the look-up in AjouterLigneCompo, so a caller can
// tell an unknown component from one already in the composition.
bool ComposantExiste(const QString& nomcompo) {
    return KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM compo WHERE nomcompo = ?"), {nomcompo}) > 0;
}

QString MessageComposantSupprime() {
    return QStringLiteral("Ce composant vient d'être supprimé par un autre poste : il n'a pas été ajouté.");
}

// Returns false without touching the line when the answer is blank or reads as 0; a zero
// percentage is not a way to remove a component, which is the work of SupprimerLigneCompo.
bool ChangerPourcentCompo(qint32 idmp, const QString& version, qint32 idcompo, const QString& reponse) {
    return Trap("RawMaterials.ChangerPourcentCompo", Propagate, {idmp, version, idcompo, reponse}, [&] {
        // An empty answer changes nothing; anything else is read against the column's domain.
        if (reponse.trimmed().isEmpty()) return false;
        const QString table = compositionTable(version);
        const double pourcent = KorvaneData::TypedNumber(table, QStringLiteral("pourcentcompo"), reponse);
        if (pourcent == 0) return false;
        const auto [where, params] = linesOf(table, idmp, version);
        // The values follow the question marks: for a version they are the percentage, the raw
        // material, the date and the component. Changing the condition means changing this order
        // too.
        Execute(QStringLiteral("UPDATE %1 SET pourcentcompo = ? WHERE %2 AND idcompo = ?").arg(table, where),
                QVariantList{pourcent} << params << idcompo);
        return true;
    });
}

// The condition holds the version as well as the raw material, so taking a component out of a
// dated version leaves the composition in force as it is, and the reverse.
void SupprimerLigneCompo(qint32 idmp, const QString& version, qint32 idcompo) {
    Trap("RawMaterials.SupprimerLigneCompo", Propagate, {idmp, version, idcompo}, [&] {
        const QString table = compositionTable(version);
        const auto [where, params] = linesOf(table, idmp, version);
        Execute(QStringLiteral("DELETE FROM %1 WHERE %2 AND idcompo = ?").arg(table, where), QVariantList(params) << idcompo);
    });
}

// One text covers both cases, because an UPDATE that touches no row does not tell whether the flag
// changed or the line went away.
QString MessageAffichageChange() {
    return QStringLiteral("Un autre poste vient de changer l'affichage du pourcentage de ce composant, ou de le retirer : "
                          "rien n'a été modifié.");
}

// Works in two ways. With `montre`, the write succeeds only if the stored flag is still the one
// the window showed; without it, the stored flag is read and then reversed. Both return the new
// state.
bool BasculerAfficherPourcent(qint32 idmp, const QString& version, qint32 idcompo, std::optional<bool> montre) {
    return Trap("RawMaterials.BasculerAfficherPourcent", Propagate, {idmp, version, idcompo}, [&] {
        const QString table = compositionTable(version);
        const auto [where, params] = linesOf(table, idmp, version);
        const QVariantList cle = QVariantList(params) << idcompo;
        // This asks whether a flag was passed, not whether it is on; the flag itself is `*montre`.
        // A passed false must still take this branch.
        if (montre) {
            // From what the window showed, not from what another workstation set since.
            const QString avant = *montre ? QStringLiteral("1") : QStringLiteral("0");
            // The old flag is part of the condition, so check and write are one step. COALESCE
            // makes a null flag count as '0', as the list shows it; otherwise such a line could
            // never be switched on from here. The values are the new flag, the line's key, then
            // the old flag.
            if (Execute(QStringLiteral("UPDATE %1 SET afficherpourcent = ? WHERE %2 AND idcompo = ? AND COALESCE(afficherpourcent, '0') = ?")
                            .arg(table, where),
                        QVariantList{*montre ? QStringLiteral("0") : QStringLiteral("1")} << cle << avant) == 0)
                KorvaneData::RefusAutrePoste(MessageAffichageChange());
            return !*montre;
        }
        // A null flag or a line that is not found reads as not shown, so the state returned is
        // then "shown".
        const bool affiche =
            KorvaneData::GetStringValue(
                QStringLiteral("SELECT afficherpourcent FROM %1 WHERE %2 AND idcompo = ?").arg(table, where), QString(), cle) ==
            QLatin1String("1");
        Execute(QStringLiteral("UPDATE %1 SET afficherpourcent = ? WHERE %2 AND idcompo = ?").arg(table, where),
                QVariantList{affiche ? QStringLiteral("0") : QStringLiteral("1")} << cle);
        return !affiche;
    });
}

// ---- Values -------------------------------------------------------------------

QStringList FillValCategories() { return KorvaneData::GetValCategories(); }

// The leading "0" lets an empty text be read as number 0 and leaves digits unchanged in value: "7"
// becomes "07", still 7.
QString NomCategorieVal(const QString& catval) {
    const QStringList noms = FillValCategories();
    const QString t = QStringLiteral("0") + catval.trimmed();
    if (KorvaneFunctions::IsNumeric(t)) {
        const double n = KorvaneFunctions::CDbl(t);
        // The range is checked before the conversion to int, so that conversion cannot overflow
        // and the index stays inside the list. A fraction such as 1.5 fails the last test and
        // comes back as its own text.
        if (n >= 0 && n < noms.size() && n == int(n)) return noms.at(int(n));
    }
    return catval;
}

// Works in two passes: first every value line of the system with its headers, all without a value,
// then the raw material's own values written into the rows they belong to.
QList<LigneVal> ListeValeurs(qint32 idmp, const QString& version) {
    return Trap("RawMaterials.ListeValeurs", Propagate, {idmp, version}, [&] {
        QList<LigneVal> lignes;
        // Maps idval to a row number in `lignes`. A position is kept rather than a pointer, since
        // appending may move the rows in memory.
        QHash<qint32, qsizetype> parLigne;
        // catval is text: the groups follow "0", "1", "10" ... "13", "2".
        RecordSet rs = OpenReq(QStringLiteral("SELECT idval, diminutifval, catval FROM val ORDER BY catval, diminutifval"));
        QString derniere;  // lines with an empty catval come first, without a header
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString catval = rs.Field("catval").toString();
            // A header is added each time the category changes, which gives one per category only
            // because the query sorts by catval first.
            if (catval != derniere) {
                LigneVal entete;
                entete.entete = true;
                entete.texte = NomCategorieVal(catval);
                lignes.append(entete);
                derniere = catval;
            }
            LigneVal l;
            l.idval = KorvaneFunctions::CLng(rs.Field("idval"));
            l.texte = QStringLiteral("  ") + rs.Field("diminutifval").toString();
            // Must come before the append: the current size is the index the new row is about to
            // take.
            parLigne.insert(l.idval, lignes.size());
            lignes.append(l);
        }
        CloseRs(rs);

        const QString table = isVersion(version) ? QStringLiteral("mp_val_version") : QStringLiteral("mp_val");
        const auto [where, params] = linesOf(table, idmp, version);
        RecordSet vals =
            OpenReq(QStringLiteral("SELECT idval, quantiteval FROM %1 WHERE %2 ORDER BY idval").arg(table, where), params);
        for (; !vals.Eof(); vals.MoveNext()) {
            // A value whose line was deleted has no row to go to.
            const auto it = parLigne.constFind(KorvaneFunctions::CLng(vals.Field("idval")));
            if (it != parLigne.cend()) lignes[*it].valeur = Decimales(vals.Field("quantiteval").toString());
        }
        CloseRs(vals);
        return lignes;
    });
}

// A category whose lines all drop out still shows its header, because headers are kept without
// looking at what follows them.
QList<LigneVal> SansValeursVides(const QList<LigneVal>& lignes) {
    QList<LigneVal> restent;
    for (const LigneVal& l : lignes)
        if (l.entete || !l.valeur.isEmpty()) restent.append(l);
    return restent;
}

QString MessageValeurSaisieAilleurs() {
    return QStringLiteral("Un autre poste vient de saisir cette valeur de la matière première : la vôtre n'a pas été enregistrée.");
}

// The answer and the stored line together decide the case. With no line, "12" adds one and "0"
// does nothing; with a line, "12" updates it and "0" deletes it. An answer that is not numeric
// does nothing in either case.
ChangementVal ChangerValeur(qint32 idmp, const QString& version, qint32 idval, const QString& reponse, QString* nouvelle) {
    return Trap("RawMaterials.ChangerValeur", Propagate, {idmp, version, idval, reponse}, [&] {
        const QString valeur = Decimales(reponse);
        // Leaves before `nouvelle` is set, so the caller's text keeps its former content.
        if (!KorvaneFunctions::IsNumeric(valeur)) return ChangementVal::Aucun;
        const QString table = isVersion(version) ? QStringLiteral("mp_val_version") : QStringLiteral("mp_val");
        const auto [where, params] = linesOf(table, idmp, version);
        const QVariantList cle = QVariantList(params) << idval;
        const bool existe =
            KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND idval = ?").arg(table, where), cle) > 0;
        // The comparison is on the text as Decimales returns it, not on the number.
        const bool zero = valeur == QLatin1String("0");
        // Set before anything is written, so it describes the stored value only once the function
        // has returned without an error. It is empty for a zero, just as the list shows a line
        // without a value.
        if (nouvelle) *nouvelle = zero ? QString() : valeur;
        if (!existe) {
            if (zero) return ChangementVal::Aucun;
            return KorvaneData::RetryOnConflict([&](int) {
                // The raw material, then the value held until the line is there: its deletion waits, then counts it.
                KorvaneData::Transaction tr;
                // The raw material is locked before the value it refers to, the same order as in
                // AjouterLigneCompo; keeping one order avoids two workstations each waiting for
                // the other.
                if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp))
                    KorvaneData::RefusAutrePoste(QStringLiteral("Cette matière première vient d'être supprimée par un autre poste : la valeur n'a pas été ajoutée."));
                KorvaneData::HoldReferencesOrRefuse(table, {{QStringLiteral("idval"), idval}});
                // The line was read empty before the lock: another workstation may have typed it since.
                if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND idval = ?").arg(table, where), cle) > 0)
                    KorvaneData::RefusAutrePoste(MessageValeurSaisieAilleurs());
                RecordSet ins = KorvaneData::InsertReq(table);
                ins.SetField("idmp", idmp);
                ins.SetField("idval", idval);
                ins.SetField("quantiteval", valeur);
                if (isVersion(version)) ins.SetField("dateapplication", version);
                ins.Update();
                CloseRs(ins);
                tr.Commit();
                return ChangementVal::Ajoutee;
            });
        }
        // A zero is never stored: the line is removed, and ListeValeurs then shows that row
        // without a value.
        if (zero) {
            Execute(QStringLiteral("DELETE FROM %1 WHERE %2 AND idval = ?").arg(table, where), cle);
            return ChangementVal::Supprimee;
        }
        Execute(QStringLiteral("UPDATE %1 SET quantiteval = ? WHERE %2 AND idval = ?").arg(table, where),
                QVariantList{valeur} << cle);
        return ChangementVal::Modifiee;
    });
}

// ---- Versions -----------------------------------------------------------------

QStringList Versions(Sorte sorte, qint32 idmp) {
    // A version has one row per line copied, hence DISTINCT. The dates are text in year, month,
    // day order, so sorting them as text puts the oldest first.
    return Trap("RawMaterials.Versions", Propagate, {kindName(sorte), idmp}, [&] {
        RecordSet rs = OpenReq(
            QStringLiteral("SELECT DISTINCT dateapplication FROM %1 WHERE idmp = ? ORDER BY dateapplication").arg(tables(sorte).version),
            {idmp});
        QStringList dates;
        for (; !rs.Eof(); rs.MoveNext()) dates << rs.Field("dateapplication").toString();
        CloseRs(rs);
        return dates;
    });
}

// A version is nothing more than its rows, with no record of its own. That is why an existing row
// is enough to refuse the date, and why copying no row creates no version.
bool CreerVersion(Sorte sorte, qint32 idmp, const QString& date) {
    return Trap("RawMaterials.CreerVersion", Propagate, {kindName(sorte), idmp, date}, [&] {
        const Tables& t = tables(sorte);
        if (KorvaneData::GetCount(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idmp = ? AND dateapplication = ?").arg(t.version), {idmp, date}) > 0)
            return false;
        // Another workstation never sees half a version; the raw material is held while it is copied.
        KorvaneData::Transaction tr;
        // A raw material that no longer exists gives false here, like the other cases where
        // nothing is created, rather than a message.
        if (!KorvaneData::LockRow(QStringLiteral("mp"), QStringLiteral("idmp"), idmp)) return false;
        const QString colonnes = t.colonnes.join(QStringLiteral(", "));
        // The same column list serves the INSERT and the SELECT, which keeps the columns paired,
        // and the date is selected as a constant. For values this gives "INSERT INTO
        // mp_val_version (dateapplication, idmp, idval, quantiteval) SELECT ?, idmp, idval,
        // quantiteval FROM mp_val WHERE idmp = ?".
        const int copiees = Execute(QStringLiteral("INSERT INTO %1 (dateapplication, %2) SELECT ?, %2 FROM %3 WHERE idmp = ?")
                                        .arg(t.version, colonnes, t.courante),
                                    {date, idmp});
        tr.Commit();
        return copiees > 0;
    });
}

int SupprimerVersion(Sorte sorte, qint32 idmp, const QString& date) {
    return Trap("RawMaterials.SupprimerVersion", Propagate, {kindName(sorte), idmp, date}, [&] {
        // The count is of lines, not versions: deleting a version with five components returns 5,
        // and 0 means there was none of that date.
        return Execute(QStringLiteral("DELETE FROM %1 WHERE idmp = ? AND dateapplication = ?").arg(tables(sorte).version),
                       {idmp, date});
    });
}

int SupprimerVersionsMP(qint32 idmp) {
    return Trap("RawMaterials.SupprimerVersionsMP", Propagate, {idmp}, [&] {
        // One transaction for both tables, so a failure on the second does not leave the raw
        // material with only its value versions.
        KorvaneData::Transaction tr;
        int n = 0;
        // Adds up the rows of both kinds: 4 composition lines and 6 values give 10, whatever
        // number of dates they belong to.
        for (Sorte sorte : {Sorte::Compo, Sorte::Val})
            n += Execute(QStringLiteral("DELETE FROM %1 WHERE idmp = ?").arg(tables(sorte).version), {idmp});
        tr.Commit();
        return n;
    });
}

}  // namespace RawMaterials
