/*
 * Compares formulas read from a file with the columns of a price workbook and writes the
 * differences back into its cells. TrouverLignesMP has to succeed first, since Lire and Ecrire use
 * the row bounds it sets. Lire then builds one entry per formula, with lines from the workbook
 * column merged with the file's components, and VerifFormule gives each entry its status. Refus
 * tells whether the ticked entries may be written, and Ecrire writes them without asking it again.
 * A line counts as changed when the texts avant and apres differ, so both are made by the same
 * conversion.
 */
#include "formulas/PriceImport.h"

#include "formulas/FormulaImport.h"
#include "base/Compat.h"
#include "base/TextUtils.h"
#include "data/Domains.h"
#include "data/IncomingFile.h"

namespace Formulas {

using KorvaneFunctions::Decimales;

namespace {

// "% après" read as the check reads it; an empty one counts as 0.
KorvaneFunctions::Single afterValue(const QString& text) {
    // Text that is not a number counts as 0 as well.
    const QString t = Decimales(text);
    return KorvaneFunctions::IsNumeric(t) ? KorvaneFunctions::CSng(t) : KorvaneFunctions::Single(0);
}

}  // namespace

// The separators are part of the comparison, so a code never matches a piece of another: in
// "A1;B2;C3", "B2" is found as ";B2;" but "B" is not. Spaces around ";" are not trimmed, and an
// empty code matches an empty list.
bool CodeInList(const QString& list, const QString& code) {
    const QString sep = QStringLiteral(";");
    return list == code || list.startsWith(code + sep) || list.endsWith(sep + code) || list.contains(sep + code + sep);
}

QString MessageMarqueurs() {
    return QStringLiteral("Impossible de localiser la liste des MP (colonne 3, entre \"Matière Première\" et \"TOTAL\"");
}

// Returns the first column whose text is exactly the value, or 0, which is free because the
// searches here start at 1. Note the argument order: last comes before first.
int ImportTarif::FindValueInRow(int row, const QString& value, int last, int first) const {
    for (int c = first; c <= last; ++c)
        if (m_wb.Texte(row, c) == value) return c;
    return 0;
}

int ImportTarif::FindValueInCol(int col, const QString& value, int last, int first) const {
    for (int r = first; r <= last; ++r)
        if (m_wb.Texte(r, col) == value) return r;
    return 0;
}

// The first row whose code list holds the code wins.
int ImportTarif::FindMultiValueInCol(int col, const QString& code, int last, int first) const {
    for (int r = first; r <= last; ++r)
        if (CodeInList(m_wb.Texte(r, col), code)) return r;
    return 0;
}

bool ImportTarif::TrouverLignesMP() {
    const int marker = FindValueInCol(3, QStringLiteral("Matière Première"), 20, 1);
    const int total = FindValueInCol(3, QStringLiteral("TOTAL"), 200, 1);
    if (marker == 0 || total == 0) return false;
    // The rows strictly between the markers: with the marker in row 5 and "TOTAL" in row 42, rows
    // 6 to 41. When a marker is missing, the earlier bounds stay.
    PremiereLigneMP = marker + 1;
    DerniereLigneMP = total - 1;
    return true;
}

// Adds one line per raw-material row holding a quantity in the formula's column. Blank cells and
// values of other types are skipped, but a 0 does make a line, with avant "0".
void ImportTarif::currentFormulation(FormuleTarif& f) const {
    for (int r = PremiereLigneMP; r <= DerniereLigneMP; ++r) {
        const QVariant v = m_wb.Valeur(r, f.colonne);
        double value = 0;
        if (v.typeId() == QMetaType::Double) {
            value = v.toDouble();
        } else if (v.typeId() == QMetaType::QString && !v.toString().trimmed().isEmpty()) {
            // A quantity typed as text is read as a typed number; anything else is
            // no quantity, and the formula's column would be read wrong.
            const std::optional<double> n = KorvaneData::NumberText(v.toString());
            if (!n) {
                QString column;
                // Turns the column number into letters, last letter first: 28 gives (28 - 1) % 26
                // = 1, "B", then 27 / 26 = 1 gives "A" in front, so "AB".
                for (int c = f.colonne; c > 0; c = (c - 1) / 26) column.prepend(QChar(u'A' + (c - 1) % 26));
                // The exception leaves Lire at once: formules then holds just the formulas read
                // before this one, not yet checked by VerifFormule.
                throw KorvaneData::FileRefused(m_wb.Nom(), 0,
                                               QStringLiteral("la cellule %1%2 (formule %3) vaut « %4 » ; elle accepte un nombre")
                                                   .arg(column)
                                                   .arg(r)
                                                   .arg(f.code, v.toString().trimmed().left(40)));
            }
            value = *n;
        } else {
            continue;
        }
        LigneTarif l;
        // Passed through Single and CStr like the sums in Lire; otherwise equal quantities could
        // give different texts and look changed.
        l.avant = KorvaneFunctions::CStr(KorvaneFunctions::CSng(value));
        l.nommp = m_wb.Texte(r, 3);
        l.codeAllix = l.tag = m_wb.Texte(r, 2);
        l.cle1 = CleTri(value);
        // With no component from the file yet, the line stands as a removal: apres is empty. Lire
        // sets the icon again if a component matches.
        l.icone = StatutAEcrire;
        f.lignes << l;
    }
}

void ImportTarif::Lire(const QList<AllixFormule>& lues) {
    formules.clear();
    for (const AllixFormule& a : lues) {
        FormuleTarif f;
        f.code = a.code;
        f.nom = a.nom;
        f.dateHeure = a.dateHeure;
        f.colonne = FindValueInRow(3, a.code, 300, 1);
        f.corresp = f.colonne != 0 ? m_wb.Texte(4, f.colonne) : QStringLiteral("?");
        if (f.colonne != 0) currentFormulation(f);
        for (const AllixComposant& c : a.composants) {
            int at = -1;
            // Stops at the first line whose tag holds the code. A line whose code is in no row
            // keeps an empty tag, so a later component with the same non-empty code gets a line of
            // its own.
            for (int i = 0; i < f.lignes.size() && at < 0; ++i)
                if (CodeInList(f.lignes[i].tag, c.code)) at = i;
            const bool created = at < 0;
            if (created) {
                f.lignes << LigneTarif{};
                at = int(f.lignes.size()) - 1;
            }
            LigneTarif& l = f.lignes[at];
            // Components whose codes share a row are added up: for the tag "A1;A2", 12.5 of A1 and
            // 7.5 of A2 give "20".
            const KorvaneFunctions::Single sum = afterValue(l.apres) + c.quantite;
            l.apres = KorvaneFunctions::CStr(sum);
            l.codeAllix = c.code;
            l.cle2 = CleTri(sum);
            l.icone = l.avant == l.apres ? StatutOK : StatutAEcrire;
            if (!created) continue;
            // Reached when the formula's column had no quantity for this code. The search covers
            // rows 1 to 200, wider than the raw-material rows Ecrire looks in, so a code found
            // outside those is reported there as not found.
            const int row = f.colonne != 0 ? FindMultiValueInCol(2, c.code, 200, 1) : 0;
            if (row != 0) {
                l.tag = m_wb.Texte(row, 2);
                l.nommp = m_wb.Texte(row, 3);
                l.codeAllix = l.tag;
                l.icone = StatutAEcrire;
            } else {
                // The tag stays empty, which is how VerifFormule recognises a component the
                // workbook lacks.
                l.icone = StatutErreur;
            }
        }
        formules << f;
    }
    for (int i = 0; i < formules.size(); ++i) VerifFormule(i);
}

void ImportTarif::VerifFormule(int index) {
    FormuleTarif& f = formules[index];
    if (f.colonne == 0) {
        f.statut = StatutErreur;
        f.infobulle = QStringLiteral("La formule n'a pas été trouvée dans le fichier Excel de tarification");
        f.total.clear();
        return;
    }
    KorvaneFunctions::Single total = 0;
    bool erreur = false;
    for (const LigneTarif& l : std::as_const(f.lignes)) {
        // The sum goes on after a missing component, so the total shown covers the whole formula
        // even then.
        total += afterValue(l.apres);
        if (l.tag.isEmpty() && !erreur) {
            f.statut = StatutErreur;
            f.infobulle = QStringLiteral("Il manque au moins un composant de la formule dans le fichier Excel de tarification");
            erreur = true;
        }
    }
    bool identique = true;
    if (!erreur) {
        for (LigneTarif& l : f.lignes) {
            if (l.avant == l.apres) continue;
            identique = false;
            // A removed component has its old percentage in bold, a new or changed one its new
            // percentage; the name is bold in both cases.
            if (l.apres.isEmpty()) l.grasAvant = true;
            else l.grasApres = true;
            l.grasMP = true;
        }
        if (identique) {
            f.statut = StatutIdentique;
            f.infobulle = QStringLiteral("Les composants sont identique à la formule déjà présente en base.");
        }
    }
    const double arrondi = TotalArrondi(total);
    f.total = KorvaneFunctions::CStr(arrondi);
    if (erreur) return;
    // TotalArrondi has already rounded the sum, hence the exact comparison. This status replaces
    // StatutIdentique set above: a formula equal to the workbook still gets StatutTotal when it
    // does not add up to 100.
    if (arrondi != 100.0) {
        f.statut = StatutTotal;
        f.infobulle = QStringLiteral("Le total de la formule ne fait pas 100%.");
    } else if (!identique) {
        f.statut = StatutAEcrire;
        f.infobulle = QStringLiteral("La formule peut être importée.");
    }
}

int ImportTarif::NombreCoches() const {
    int n = 0;
    for (const FormuleTarif& f : formules) n += f.coche ? 1 : 0;
    return n;
}

// One ticked formula with another status refuses the whole write. An identical one is accepted,
// though it has no line to write.
ImportTarif::RefusEcriture ImportTarif::Refus() const {
    for (const FormuleTarif& f : formules)
        if (f.coche && f.statut != StatutAEcrire && f.statut != StatutIdentique) return StatutRefuse;
    return NombreCoches() == 0 ? AucuneCochee : Accepte;
}

int ImportTarif::Ecrire(const std::function<void(const QString&)>& introuvable, const std::function<void(double)>& progress) {
    const int n = NombreCoches();
    int done = 0, written = 0;
    for (const FormuleTarif& f : std::as_const(formules)) {
        if (!f.coche) continue;
        for (const LigneTarif& l : f.lignes) {
            if (l.avant == l.apres) continue;
            // The tag is the row's full code list, so it is found again because the cell's text
            // equals it, this time between the raw-material bounds alone.
            const int row = f.colonne != 0 && !l.tag.isEmpty() ? FindMultiValueInCol(2, l.tag, DerniereLigneMP, PremiereLigneMP) : 0;
            if (row == 0) {
                if (introuvable)
                    introuvable(QStringLiteral("Formule ") + f.nom + QStringLiteral("\r\nMP ") + l.nommp +
                                QStringLiteral("\r\n\r\nImpossible trouver la cellule Excel à modifier."));
                continue;
            }
            if (l.apres.isEmpty()) m_wb.Vider(row, f.colonne);
            else m_wb.EcrireNombre(row, f.colonne, KorvaneFunctions::Round(KorvaneFunctions::CDbl(Decimales(l.apres)), 3));
            // An empty avant means a new quantity, an empty apres a removed one, and with both
            // filled the cell is changed from one value to another.
            m_wb.Remplir(row, f.colonne, l.avant.isEmpty() ? CouleurNouvelle : l.apres.isEmpty() ? CouleurRetiree : CouleurModifiee);
            ++written;
        }
        ++done;
        // n cannot be 0 here, since a ticked formula has just been handled. With four ticked, the
        // first reports 25. Lines without a cell do not hold the progress back, but they are left
        // out of the returned count.
        if (progress) progress(double(done) * 100.0 / n);
    }
    return written;
}

}  // namespace Formulas
