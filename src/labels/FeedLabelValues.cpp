/*
 * Calculates what a feed label declares: its composition in descending order and its analytical
 * values. A raw material is read as stored, from its current or its dated rows, while a mix is
 * averaged over its lines, each weighing its quantity divided by the subject's total. The values
 * come out as a list in idval order, which Chiffres then sums up into the figures and counts that
 * steer the text. FormatValeur settles how a number is printed and also, by answering "0", which
 * values are left out.
 */
#include "labels/FeedLabelValues.h"

#include "base/AppState.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"

#include <QHash>

using KorvaneFunctions::Single;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;

namespace Labels {

namespace {

const QString kListSeparator = QStringLiteral(", ");

// A stored quantity text read the way the workstation reads numbers; fails
// (type mismatch) for '' or anything that is no number.
Single quantityOf(const QVariant& value) {
    return KorvaneFunctions::CSng(KorvaneFunctions::Decimales(ValueText(value)));
}

// The first name gets a capital because it opens the sentence. The limit of 5 is tested before
// rounding: 12.4 gives " (12%)", while 4.8 gets no figure although it would round to 5.
QString componentText(const QString& nom, Single part, bool premier, bool pourcentages) {
    QString text = nom;
    if (premier && !text.isEmpty()) text = text.left(1).toUpper() + text.mid(1);
    if (pourcentages && part >= 5) text += QStringLiteral(" (") + QString::number(KorvaneFunctions::CLng(double(part))) + QStringLiteral("%)");
    return text;
}

ValeurEtiquette labelValueOf(const KorvaneData::RecordSet& rs) {
    ValeurEtiquette v;
    v.nomval = ValueText(rs.Field(QStringLiteral("nomval")));
    v.diminutifval = ValueText(rs.Field(QStringLiteral("diminutifval")));
    const QString cat = ValueText(rs.Field(QStringLiteral("catval")));
    // A hidden value or one without category keeps the default catval but stays in the list, so
    // its figure still counts in Chiffres. The quantity is left to the caller.
    if (ValueText(rs.Field(QStringLiteral("afficherval"))) != QLatin1String("0") && !cat.trimmed().isEmpty())
        v.catval = qint32(KorvaneFunctions::Val(cat));
    v.enteteval = ValueText(rs.Field(QStringLiteral("enteteval")));
    return v;
}

// The share of the subject's total that a line weighs: the quotient first,
// in single precision.
Single lineShare(const KorvaneData::RecordSet& rs, const LignesEtiquette& lignes, Single total) {
    // A line of 250 in a total of 1000 gives 0.25. Dividing before multiplying matters: the other
    // order could change the last digit in single precision.
    return Single(Single(rs.Field(lignes.quantite).toDouble()) / total);
}

}  // namespace

// Large numbers keep their exponent in a shorter form, the others are rounded to two decimals.
// With a point as separator, "1.2345E+20" becomes "1.2345e20" and then "1.2e20", and "2E+20"
// becomes "2e20". A text with "E-" has no small e, so it is rounded like an ordinary number, down
// to "0".
QString FormatValeur(Single x) {
    QString t = KorvaneFunctions::Decimales(KorvaneFunctions::CStr(x)).replace(QStringLiteral("E+"), QStringLiteral("e"));
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    if (e < 0) return KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(double(x), 2));
    // Just the part before the e is rounded; without decimals there is nothing to shorten.
    if (t.contains(KorvaneFunctions::DecimalSeparator))
        return KorvaneFunctions::CStr(KorvaneFunctions::Round(KorvaneFunctions::CDbl(t.left(e)), 1)) + t.mid(e);
    return t;
}

QString CompositionMP(qint32 idmp, const QString& dateCompo, bool pourcentages) {
    // Equal shares keep the order the components were entered in.
    KorvaneData::RecordSet rs =
        dateCompo.isEmpty()
            ? OpenReq(QStringLiteral("SELECT compo.nomcompo, mp_compo.pourcentcompo FROM mp_compo NATURAL JOIN compo "
                                     "WHERE idmp = ? AND mp_compo.pourcentcompo > 0 "
                                     "ORDER BY mp_compo.pourcentcompo DESC, mp_compo.idmpcompo;"),
                      {idmp})
            : OpenReq(QStringLiteral("SELECT compo.nomcompo, mp_compo_version.pourcentcompo FROM mp_compo_version NATURAL JOIN "
                                     "compo WHERE idmp = ? AND dateapplication = ? AND mp_compo_version.pourcentcompo > 0 "
                                     "ORDER BY mp_compo_version.pourcentcompo DESC, mp_compo_version.idmpcompoversion;"),
                      {idmp, dateCompo});
    // The query has already sorted the shares and removed those not above 0, so the rows are
    // joined as they come; the still empty list marks the first one.
    QStringList parts;
    for (; !rs.Eof(); rs.MoveNext())
        parts << componentText(ValueText(rs.Field(QStringLiteral("nomcompo"))),
                           Single(rs.Field(QStringLiteral("pourcentcompo")).toDouble()), parts.isEmpty(), pourcentages);
    CloseRs(rs);
    return parts.join(kListSeparator);
}

// The joins give one row for each component of each line, and rows of the same component are added
// up. Lines of 600 and 400 in 1000, holding 50 % and 25 % of it, give 0.6 * 50 + 0.4 * 25 = 40 %.
// The table and column names are joined into the SQL text, so they must stay constants of the
// code. NATURAL JOIN matches on all the columns of the same name: a new shared column would change
// the result.
QString CompositionMelange(const LignesEtiquette& lignes, qint32 id, Single total, bool pourcentages) {
    struct Entree {
        QString nom;
        Single part = 0;
    };
    QList<Entree> entrees;
    // Maps idcompo to a position in entrees; positions stay valid while the list grows, where
    // pointers might not.
    QHash<qint32, qsizetype> parCompo;
    const QString t = lignes.table;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" NATURAL JOIN mp_compo NATURAL JOIN compo WHERE ") +
                                   t + QLatin1Char('.') + lignes.quantite + QStringLiteral(" > 0 AND ") + t + QLatin1Char('.') +
                                   lignes.cle + QStringLiteral(" = ? ORDER BY compo.idcompo;"),
                               {id});
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idcompo = KorvaneData::ValueWhole(rs.Field(QStringLiteral("idcompo")));
        auto found = parCompo.constFind(idcompo);
        if (found == parCompo.constEnd()) {
            found = parCompo.insert(idcompo, entrees.size());
            entrees.append({ValueText(rs.Field(QStringLiteral("nomcompo"))), 0});
        }
        const Single part = lineShare(rs, lignes, total);
        Entree& e = entrees[*found];
        e.part = Single(e.part + Single(Single(rs.Field(QStringLiteral("pourcentcompo")).toDouble()) * part));
    }
    CloseRs(rs);

    QStringList parts;
    // Takes out the largest remaining share at each turn. The comparison is strict, so equal
    // shares keep the order of the query, lowest idcompo first. Setting the share to 0 removes the
    // entry from the next turn and lets the loop end.
    for (;;) {
        qsizetype best = -1;
        for (qsizetype i = 0; i < entrees.size(); ++i)
            if (entrees[i].part > 0 && (best < 0 || entrees[i].part > entrees[best].part)) best = i;
        if (best < 0) break;
        parts << componentText(entrees[best].nom, entrees[best].part, parts.isEmpty(), pourcentages);
        entrees[best].part = 0;
    }
    return parts.join(kListSeparator);
}

// The quantities are taken unweighted. The dated query needs a date that exists in the version
// table, since it asks for equality.
QList<ValeurEtiquette> ValeursMP(qint32 idmp, const QString& dateVal) {
    KorvaneData::RecordSet rs =
        dateVal.isEmpty()
            ? OpenReq(QStringLiteral("SELECT val.*, mp_val.quantiteval FROM mp_val NATURAL JOIN val WHERE idmp = ? "
                                     "ORDER BY mp_val.idval;"),
                      {idmp})
            : OpenReq(QStringLiteral("SELECT val.*, mp_val_version.quantiteval FROM mp_val_version NATURAL JOIN val "
                                     "WHERE idmp = ? AND dateapplication = ? ORDER BY mp_val_version.idval;"),
                      {idmp, dateVal});
    QList<ValeurEtiquette> valeurs;
    for (; !rs.Eof(); rs.MoveNext()) {
        ValeurEtiquette v = labelValueOf(rs);
        v.quantiteval = quantityOf(rs.Field(QStringLiteral("quantiteval")));
        valeurs.append(v);
    }
    CloseRs(rs);
    return valeurs;
}

// Works like CompositionMelange, with idval as the key: a value of 30 found just in a line
// weighing 0.25 of the subject gives 7.5.
QList<ValeurEtiquette> ValeursMelange(const LignesEtiquette& lignes, qint32 id, Single total) {
    QList<ValeurEtiquette> valeurs;
    QHash<qint32, qsizetype> parVal;
    const QString t = lignes.table;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" NATURAL JOIN mp_val NATURAL JOIN val WHERE ") + t +
                                   QLatin1Char('.') + lignes.quantite + QStringLiteral(" > 0 AND ") + t + QLatin1Char('.') +
                                   lignes.cle + QStringLiteral(" = ? ORDER BY val.idval;"),
                               {id});
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idval = KorvaneData::ValueWhole(rs.Field(QStringLiteral("idval")));
        auto found = parVal.constFind(idval);
        if (found == parVal.constEnd()) {
            found = parVal.insert(idval, valeurs.size());
            valeurs.append(labelValueOf(rs));
        }
        // A quantity that is no number fails here and stops the calculation; it is not counted as
        // 0.
        const Single quantite = quantityOf(rs.Field(QStringLiteral("quantiteval")));
        // The reference is taken after the append above, which may move the elements of the list.
        ValeurEtiquette& v = valeurs[*found];
        // A raw material without the line adds nothing: the average is over the whole subject.
        v.quantiteval = Single(v.quantiteval + Single(quantite * lineShare(rs, lignes, total)));
    }
    CloseRs(rs);
    return valeurs;
}

ChiffresEtiquette Chiffres(const QList<ValeurEtiquette>& valeurs) {
    ChiffresEtiquette c;
    bool additifGenerique = false;
    for (const ValeurEtiquette& v : valeurs) {
        // The named figures are read before the test for "0", so a value that is not printed still
        // counts for them. NNP and MAT keep the last value met, the two copper sources are added
        // together, and a name starting with OGM is enough, whatever its quantity, to hold back
        // the "Sans OGM" statement.
        if (v.diminutifval == QLatin1String("NNP")) c.nnp = v.quantiteval;
        if (v.diminutifval == QLatin1String("MAT")) c.mat = v.quantiteval;
        if (v.diminutifval == QLatin1String("Sulfate de Cu") || v.diminutifval == QStringLiteral("Cuivre chélate"))
            c.cuivre = Single(c.cuivre + v.quantiteval);
        if (v.diminutifval.startsWith(QLatin1String("OGM"))) c.ogm = true;
        // From here on just the values that will be printed are counted, by category.
        if (FormatValeur(v.quantiteval) == QLatin1String("0")) continue;
        switch (v.catval) {
        case 3: additifGenerique = true; break;
        case 5: ++c.vitamines; break;
        case 6: ++c.oligo; break;
        case 7: ++c.uree; break;
        case 8: ++c.conservateurs; break;
        case 9: ++c.liants; break;
        case 13: ++c.aromatiques; break;
        default: break;
        }
    }
    // Decides whether the additives block appears at all; the generic category 3 has no count
    // because its lines carry no group title.
    c.additifs = additifGenerique || c.vitamines > 0 || c.oligo > 0 || c.uree > 0 || c.conservateurs > 0 || c.liants > 0 ||
                 c.aromatiques > 0;
    return c;
}

QString LigneValeur(const ValeurEtiquette& v) {
    // Works on a copy, so the value keeps its template. A name without "%val%" is printed
    // unchanged, with no figure.
    return QString(v.nomval).replace(QStringLiteral("%val%"), FormatValeur(v.quantiteval));
}

}  // namespace Labels
