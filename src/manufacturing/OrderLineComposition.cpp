/*
 * Turns a mix of formulas into raw materials, and answers questions about stored order lines. For
 * a mix being edited, RecalcFormuleList fills the real shares that MakeCompoList and
 * GetFormuleDesignation read from a four-column list, so it has to run before them when a weight
 * or percentage changes. VerifAL reorders the list MakeCompoList built, and another build undoes
 * it. The stored-line functions use none of these lists: they query the order, batch and formula
 * tables.
 */
#include "manufacturing/OrderLineComposition.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"

#include <QVariant>
#include <cmath>

namespace Manufacturing {

using KorvaneFunctions::Single;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {

// Raised by hand before the divisions below, which are done in double: a zero divisor there would
// give an infinity, not an error.
constexpr qint32 DivisionByZero = 11;

// A number of a list cell or of the database, read with either separator.
Single nombre(const QVariant& value) {
    return KorvaneFunctions::CSng(KorvaneFunctions::Decimales(value.toString()));
}

// RecalcFormuleList and MakeCompoList share this test, so both leave out the same rows. It also
// keeps a tag that is no number away from the CLng that makes the query key.
bool isCountedLine(const FormuleLigne& l) {
    return l.tag != QLatin1String("0") && KorvaneFunctions::IsNumeric(l.tag);
}

// Chosen by the column count alone: with four columns an outdated reel is read as it stands, with
// no fallback on the typed percentage.
const QString& shareOf(const FormuleListe& formules, const FormuleLigne& l) {
    return formules.colonnes == 4 ? l.reel : l.pourcent;
}

// " AND idmp IN (?, ?)" with its values, or nothing when every raw material counts.
QString rawMaterialFilter(const QList<qint32>& idmps, QVariantList& params) {
    if (idmps.isEmpty()) return {};
    QStringList marks;
    for (qint32 id : idmps) {
        marks << QStringLiteral("?");
        // Appended behind the values already in params, so the caller must place the clause after
        // the placeholders those fill.
        params << id;
    }
    return QStringLiteral(" AND idmp IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace

QString GetFormuleDesignation(const FormuleListe& formules) {
    return Trap("AppData.GetFormuleDesignation", Propagate, {}, [&] {
        QString texte;
        for (const FormuleLigne& l : formules.lignes) {
            // Rounded before the comparison with 100: a share of 99.996 becomes 100 and the name
            // stands without brackets.
            const Single part = KorvaneFunctions::RoundSingle(nombre(shareOf(formules, l)), 2);
            if (!texte.isEmpty()) texte += QStringLiteral(" + ");
            texte += FormatFormule(l.nom);
            if (part < 100) texte += QStringLiteral(" [") + KorvaneFunctions::CStr(part) + QStringLiteral(" %]");
        }
        return texte;
    });
}

void RecalcFormuleList(FormuleListe& formules, qint32 quantite) {
    Trap("AppData.RecalcFormuleList", Propagate, {quantite}, [&] {
        if (quantite == 0) KorvaneFunctions::Raise(DivisionByZero, QStringLiteral("Division par zéro"));
        qint32 resteKg = quantite;
        // All the typed kilograms must come off before any share is worked out, since a percent
        // row may stand above a kilogram row. On 1000 kg with one formula of 200 kg and two at 50
        // %, resteKg is 800 and the shares are 20, 50 * 800 / 1000 = 40, and 40.
        for (const FormuleLigne& l : formules.lignes)
            if (isCountedLine(l) && l.pourcent.isEmpty()) resteKg -= KorvaneFunctions::CLng(KorvaneFunctions::Decimales(l.kg));
        // Tested before any reel is written, so the list is never half updated. Exactly zero goes
        // on: the percent rows then get a share of 0.
        if (resteKg < 0) return;
        Single restePourcent = 100;
        for (int i = 0; i < formules.lignes.size(); ++i) {
            FormuleLigne& l = formules.lignes[i];
            if (!isCountedLine(l)) continue;
            Single part = l.pourcent.isEmpty()
                              ? KorvaneFunctions::RoundSingle(double(KorvaneFunctions::CLng(KorvaneFunctions::Decimales(l.kg))) * 100 / quantite, 2)
                              : KorvaneFunctions::RoundSingle(double(nombre(l.pourcent)) * resteKg / quantite, 2);
            // The rounded share is what comes off, so the remainder gathers the rounding errors:
            // three formulas at 33.33 leave 0.01, and the last becomes 33.34.
            restePourcent = KorvaneFunctions::RoundSingle(double(restePourcent) - part, 2);
            // The last formula takes what rounding left over.
            if (i == formules.lignes.size() - 1 && std::fabs(restePourcent) < 0.03f)
                part = KorvaneFunctions::RoundSingle(double(part) + restePourcent, 2);
            l.reel = KorvaneFunctions::CStr(part);
        }
    });
}

bool MakeCompoList(const FormuleListe& formules, CompoListe& compo, qint32 quantite, bool regrouper, QString* label) {
    return Trap("AppData.MakeCompoList", Propagate, {quantite, regrouper}, [&] {
        compo.lignes.clear();
        Single prix = 0;
        // Without a label no price is worked out. With one, a single price that is no number turns
        // this off for good, while the rows go on being added.
        bool calculable = label != nullptr;
        if (formules.lignes.isEmpty()) return false;
        for (const FormuleLigne& f : formules.lignes) {
            if (!isCountedLine(f)) continue;
            const Single part = nombre(shareOf(formules, f));
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT fm.idmp, fm.pourcentmp, m.nommp, m.prix FROM formule_mp fm "
                                                      "INNER JOIN mp m ON fm.idmp = m.idmp "
                                                      "WHERE fm.idformulecompo = ? ORDER BY fm.idformulemp;"),
                                       {KorvaneFunctions::CLng(f.tag)});
            for (; !rs.Eof(); rs.MoveNext()) {
                const Single p = nombre(rs.Field(QStringLiteral("pourcentmp")));
                const QString nom = rs.Field(QStringLiteral("nommp")).toString();
                CompoLigne* ligne = nullptr;
                // Grouping goes by name, not by idmp: two raw materials with the same nommp share
                // one row.
                if (regrouper)
                    for (CompoLigne& c : compo.lignes)
                        if (c.nom == nom) {
                            ligne = &c;
                            break;
                        }
                if (ligne) {
                    ligne->pourcent = KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(double(nombre(ligne->pourcent)) + double(p) * part / 100, 3));
                } else {
                    compo.lignes.append(CompoLigne{nom, {}, KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(double(p) * part / 100, 3)), {}, {}, {}, false});
                    // Taken after the append, which may move the rows in memory; the pointer
                    // serves this record only.
                    ligne = &compo.lignes.last();
                }
                // Worked out from the row's total percentage, not summed: 25 % of a formula that
                // is 60 % of the mix makes 15 %, so 750 kg out of 5000. The closing to 100 below
                // changes the percentage and leaves this weight alone.
                ligne->quantite = KorvaneFunctions::CStr(KorvaneFunctions::CLng(double(nombre(ligne->pourcent)) * quantite / 100));
                ligne->cellule.clear();
                ligne->gras = false;
                if (calculable) {
                    const QString prixMP = KorvaneFunctions::Decimales(rs.Field(QStringLiteral("prix")).toString());
                    // Two percentages multiply the price, hence the 10000: 25 % of a 60 % formula
                    // at 200 adds 25 * 200 * 60 / 10000 = 30.
                    if (KorvaneFunctions::IsNumeric(prixMP)) prix += KorvaneFunctions::CSng(double(p) * KorvaneFunctions::CDbl(prixMP) * part / 10000);
                    else calculable = false;
                }
            }
            CloseRs(rs);
        }
        // Close the percentages to 100 on the last row, when what is missing
        // is a rounding crumb and not a raw material.
        Single reste = 100;
        Single v = 0;
        for (const CompoLigne& c : compo.lignes) {
            v = KorvaneFunctions::RoundSingle(nombre(c.pourcent), 3);
            reste = KorvaneFunctions::RoundSingle(double(reste) - v, 3);
        }
        // The correction must stay under a fifth of the last row, whose percentage v still holds.
        // Three rows at 33.333 leave 0.001 and the last becomes 33.334; with a last row of 0.01
        // and 0.003 missing, 0.015 exceeds 0.01 and nothing changes.
        if (!compo.lignes.isEmpty() && std::fabs(reste) < 0.004f && 5 * std::fabs(reste) < v)
            compo.lignes.last().pourcent = KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(double(v) + reste, 3));
        if (label)
            *label = calculable ? KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(prix, 2)) + QStringLiteral(" €/t (vente base 5t)")
                                : QStringLiteral("Prix non calculable");
        return true;
    });
}

void VerifAL(CompoListe& compo) {
    Trap("AppData.VerifAL", Propagate, {}, [&] {
        const QString al = KorvaneData::GetBaseOption(QStringLiteral("AlimentLiquide"), QString());
        if (al.isEmpty()) return;
        // Stops before the last row: a liquid feed already there stays put, and an empty list is
        // not entered. Only the first match is moved.
        for (int i = 0; i < compo.lignes.size() - 1; ++i) {
            if (compo.lignes[i].nom != al) continue;
            CompoLigne l = compo.lignes.takeAt(i);
            l.gras = false;
            compo.lignes.append(l);
            return;
        }
    });
}

bool IsFabricable(qint32 idproduit) {
    return Trap("AppData.IsFabricable", Propagate, {idproduit}, [&] {
        // DISTINCT reduces the formulas to their different marks: a line mixing '1' and '0' gives
        // two values and counts as made at the mill. The LEFT JOINs keep a line whose formula is
        // gone, with a NULL mark.
        const QVariantList valeurs = KorvaneData::ListFromReq(
            QStringLiteral("SELECT DISTINCT f.fabricable FROM commande_formule cf "
                           "LEFT JOIN formule_compo fc ON cf.idformulecompo = fc.idformulecompo "
                           "LEFT JOIN formule f ON fc.idformule = f.idformule WHERE cf.idproduit = ?;"),
            {idproduit});
        // ListFromReq gives one empty text for no row: a raw material sold as such.
        if (valeurs.size() != 1) return true;
        const QVariant& v = valeurs.first();
        return !(v.isNull() || v.toString().isEmpty() || v.toString() == QLatin1String("0"));
    });
}

qint32 CalcMinerauxProduit(qint32 idproduit) { return CalcMinerauxProduits({idproduit}).value(idproduit); }

QHash<qint32, qint32> CalcMinerauxProduits(const QList<qint32>& idproduits) {
    return Trap("AppData.CalcMinerauxProduits", Propagate, {idproduits.size()}, [&] {
        QHash<qint32, qint32> out;
        KorvaneData::ForEachIdSlice(idproduits,
                                    QStringLiteral("SELECT idproduit, SUM(quantitecommandemp) FROM commande_mp "
                                                   "WHERE idproduit IN (%IDS%) AND pourcentmp = 0 GROUP BY idproduit"),
                                    {}, [&](const KorvaneData::RecordSet& rs) {
                                        // The SUM is NULL when no row has a quantity: such a line
                                        // stays out, and CalcMinerauxProduit then answers 0. As
                                        // insert replaces, an id given twice is not counted twice.
                                        if (!rs.Field(1).isNull())
                                            out.insert(KorvaneFunctions::CLng(rs.Field(0)), KorvaneFunctions::CLng(rs.Field(1)));
                                    });
        return out;
    });
}

// 31 August gives 28 February, or 29 in a leap year. The result is in local time, whatever time
// zone the argument carried.
QDateTime GetDatePeremption(const QDateTime& date) {
    // QDate::addMonths already falls back on the month's last day.
    return QDateTime(date.date().addMonths(6), date.time());
}

QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) {
    return Trap("AppData.GetQuantitesMPProduit", Propagate, {idproduit}, [&] {
        QList<QPair<qint32, double>> resultat;
        const bool modePese = KorvaneData::GetBaseOption(QStringLiteral("FacturationLigne"), QStringLiteral("0")) == QLatin1String("1");
        // Stays 1 in weighed mode, and when the ordered or the weighed total is not above zero, so
        // a line not yet weighed keeps its planned quantities. With 4900 kg weighed for 5000
        // ordered it is 0.98.
        Single ratio = 1;
        if (!modePese) {
            const qint32 commande = KorvaneFunctions::CLng(
                KorvaneData::GetSum(QStringLiteral("SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = ?;"), {idproduit}));
            const qint32 pese = KorvaneFunctions::CLng(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("quantitepesee"),
                                                                   QStringLiteral("idproduit"), idproduit, QStringLiteral("0")));
            if (commande > 0 && pese > 0) ratio = Single(pese) / Single(commande);
        }

        KorvaneData::RecordSet fabs = OpenReq(QStringLiteral("SELECT cf.idfab, cf.quantite, f.quantitefab FROM commande_fab cf "
                                                    "INNER JOIN fab f ON cf.idfab = f.idfab WHERE cf.idproduit = ? "
                                                    "ORDER BY cf.idcommandefab;"),
                                     {idproduit});
        if (fabs.Eof()) {
            CloseRs(fabs);
            QVariantList params{idproduit};
            const QString filtre = rawMaterialFilter(idmps, params);
            const qint32 total = KorvaneFunctions::CLng(
                KorvaneData::GetSum(QStringLiteral("SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = ?") + filtre, params));
            // The sum goes under the idmp of the line's first composition row, so that key does
            // not mean that all these kilograms are of one raw material.
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT cm.idmp FROM commande_produit cp INNER JOIN commande_mp cm "
                                                      "ON cp.idproduit = cm.idproduit WHERE cp.idproduit = ? ORDER BY cm.idcommandemp;"),
                                       {idproduit});
            if (!rs.Eof() && total > 0)
                resultat.append({rs.Field(QStringLiteral("idmp")).toInt(), double(KorvaneFunctions::CLng(double(total) * ratio))});
            CloseRs(rs);
            return resultat;
        }
        struct Part {
            qint32 idfab, quantite, quantitefab;
        };
        QList<Part> parts;
        for (; !fabs.Eof(); fabs.MoveNext())
            parts.append({fabs.Field(QStringLiteral("idfab")).toInt(), KorvaneFunctions::CLng(fabs.Field(QStringLiteral("quantite"))),
                          KorvaneFunctions::CLng(fabs.Field(QStringLiteral("quantitefab")))});
        CloseRs(fabs);
        for (const Part& f : parts) {
            // One batch with a zero quantity fails the whole call, even if it holds none of the
            // wanted raw materials.
            if (f.quantitefab == 0) KorvaneFunctions::Raise(DivisionByZero, QStringLiteral("Division par zéro"));
            QVariantList params{f.idfab};
            const QString filtre = rawMaterialFilter(idmps, params);
            KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, quantitefabmp, quantitepesee FROM fab_mp WHERE idfab = ?") + filtre +
                                           QStringLiteral(" AND pourcentmp > 0 ORDER BY idfabmp;"),
                                       params);
            for (; !rs.Eof(); rs.MoveNext()) {
                const QVariant pesee = rs.Field(QStringLiteral("quantitepesee"));
                const qint32 prevu = KorvaneFunctions::CLng(rs.Field(QStringLiteral("quantitefabmp")));
                // In weighed mode only a NULL weight falls back on the plan; a weight of 0 is
                // taken as it is. Otherwise 1000 kg planned at a ratio of 0.98 count as 980.
                const qint32 base = modePese ? (pesee.isNull() ? prevu : KorvaneFunctions::CLng(pesee)) : KorvaneFunctions::CLng(double(prevu) * ratio);
                // The line's share of the batch: 2000 kg out of 5000, with a base of 980, gives
                // 2000 * 980 / 5000 = 392. The product is made in double because two qint32 could
                // overflow.
                const qint32 part = KorvaneFunctions::CLng(double(f.quantite) * base / f.quantitefab);
                const qint32 idmp = rs.Field(QStringLiteral("idmp")).toInt();
                double somme = part;
                // An idmp has one entry at most, so the search stops at the first match.
                for (int i = 0; i < resultat.size(); ++i)
                    if (resultat[i].first == idmp) {
                        somme += resultat.takeAt(i).second;
                        break;
                    }
                resultat.append({idmp, somme});
            }
            CloseRs(rs);
        }
        return resultat;
    });
}

}  // namespace Manufacturing
