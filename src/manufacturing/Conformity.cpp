/*
 * Judges weighed quantities against a tolerance band looked up from the planned quantity, and
 * finds which specifications or recipes batches and order lines have in common. The work runs
 * through SQL: small local helpers read rows into a code, a list or a flag, and the public
 * functions wrap them in Trap under their own name. The batch judgement and the destination total
 * are written back to the fab table, while the comparisons and specification lists only read. The
 * full recomputation calls the single-batch judgement for each id it listed beforehand, and is
 * also offered as a shell command.
 */
#include "manufacturing/Conformity.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "shell/CommandRegistry.h"
#include "base/Status.h"

#include <QCoreApplication>
#include <QVariant>
#include <cmath>

namespace Manufacturing {

using KorvaneData::CloseRs;
using KorvaneData::GetInList;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace {


bool outOfTolerance(qint32 prevu, double pese) {
    const Tolerance t = GetTolerance(prevu);
    return pese < double(prevu) - t.inf || pese > double(prevu) + t.sup;
}

// The cahiers des charges met by all the distinct formulas of the versions
// the given statements list (one for the count, one for the distinct list).
QString commonSpecifications(const QString& versions, const QVariant& key) {
    const QString l1 = GetInList(versions, {key});
    // Counts formulas, not versions: two versions of one formula add 1 to n. This must count the
    // same thing as the grouped query below, or the equality test would drop specifications that
    // are met.
    const qint32 n = KorvaneData::GetCount(
        QStringLiteral("SELECT COUNT(DISTINCT idformule) AS nombre FROM formule_compo WHERE idformulecompo IN (") + l1 +
        QStringLiteral(");"));
    const QString l3 = GetInList(QStringLiteral("SELECT DISTINCT idformule FROM formule_compo WHERE idformulecompo IN (") + l1 +
                                 QStringLiteral(");"));
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idcdc, COUNT(DISTINCT idformule) AS nombre FROM formule_cdc WHERE idformule IN (") +
                               l3 +
                               QStringLiteral(") AND idcdc IN (SELECT idcdc FROM cdc WHERE defautcdc = '0') "
                                              "GROUP BY idcdc ORDER BY idcdc;"));
    QStringList ids;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant nombre = rs.Field(QStringLiteral("nombre"));
        // A specification is kept only when as many formulas hold it as there are in total. For
        // formulas 3 and 7, n is 2: one held by both has nombre 2 and stays, one held by formula 3
        // alone has nombre 1 and is left out.
        if (!nombre.isNull() && KorvaneFunctions::CLng(nombre) == n) ids << QString::number(KorvaneFunctions::CLng(rs.Field(QStringLiteral("idcdc"))));
    }
    CloseRs(rs);
    // The text "NULL" keeps an IN (...) built from the result valid SQL that matches no row, where
    // an empty text would be a syntax error.
    return ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(','));
}

// Raw materials of a missing from b, or at another percentage there.
bool missingRawMaterials(qint32 a, qint32 b) {
    // Looks one way only: what b has in addition is not seen. SQL equality is not true for NULL,
    // so a row of a without a percentage counts as missing whatever b holds.
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT cmp1.idmp, cmp1.pourcentmp FROM commande_mp cmp1 WHERE cmp1.idproduit = ? "
                                              "AND NOT EXISTS (SELECT cmp2.idmp FROM commande_mp cmp2 WHERE cmp2.idproduit = ? "
                                              "AND cmp1.idmp = cmp2.idmp AND cmp1.pourcentmp = cmp2.pourcentmp);"),
                               {a, b});
    const bool manque = !rs.Eof();
    CloseRs(rs);
    return manque;
}

// The share of one formula in an order line or batch, summed over its versions there.
struct FormulaShare {
    qint32 idformule;
    double pf;
};

// The statement must take one key and give the columns idformule and pf. Row order is kept, and
// CompareFabProduitParFormule relies on it.
QList<FormulaShare> formulaSharesOf(const QString& sql, qint32 key) {
    QList<FormulaShare> parts;
    KorvaneData::RecordSet rs = OpenReq(sql, {key});
    for (; !rs.Eof(); rs.MoveNext()) {
        // A version whose formula is gone groups under no formula (0).
        const QVariant idformule = rs.Field(QStringLiteral("idformule"));
        parts.append({idformule.isNull() ? 0 : KorvaneFunctions::CLng(idformule), KorvaneFunctions::CDbl(rs.Field(QStringLiteral("pf")))});
    }
    CloseRs(rs);
    return parts;
}

}  // namespace

qint16 CalcFabConforme(qint32 idfab) {
    return Trap("AppData.CalcFabConforme", Propagate, {idfab}, [&] {
        qint16 code = 0;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT quantitefabmp, quantitepesee FROM fab_mp WHERE idfab = ?;"), {idfab});
        if (!rs.Eof()) {
            code = 1;
            for (; !rs.Eof(); rs.MoveNext()) {
                const QVariant pese = rs.Field(QStringLiteral("quantitepesee"));
                if (pese.isNull()) {
                    // The loop goes on after an unweighed line because a later one may still be
                    // outside its band, which outranks 0. Nothing sets the code back to 1, so
                    // unweighed then within gives 0, and unweighed then outside gives 2.
                    code = 0;
                    continue;
                }
                if (outOfTolerance(KorvaneFunctions::CLng(rs.Field(QStringLiteral("quantitefabmp"))), KorvaneFunctions::CDbl(pese))) {
                    code = 2;
                    break;
                }
            }
        }
        CloseRs(rs);
        KorvaneData::Execute(QStringLiteral("UPDATE fab SET conforme = ? WHERE idfab = ?;"), {QString::number(code), idfab});
        return code;
    });
}

void CalcFabToutesConformes() {
    Trap("AppData.CalcFabToutesConformes", Propagate, {}, [&] {
        KorvaneFunctions::StatusText(QStringLiteral("Calcul des fabrications hors tolérance en cours..."), 3, 0);
        const QVariantList ids = KorvaneData::ListFromReq(QStringLiteral("SELECT idfab FROM fab ORDER BY idfab;"));
        // ListFromReq gives one empty text for no row.
        const qsizetype total = ids.size() == 1 && ids.first().toString().isEmpty() ? 0 : ids.size();
        for (qsizetype i = 0; i < total; ++i) {
            // Progress is refreshed every tenth batch, from the count already done: with 250
            // batches, i = 20 shows 8 percent. Handling pending events here lets the window
            // repaint during the long loop.
            if (i % 10 == 0) {
                double percent = double(i) * 100 / double(total);
                KorvaneFunctions::StatusProgress(percent);
                QCoreApplication::processEvents();
            }
            CalcFabConforme(KorvaneFunctions::CLng(ids.at(i)));
        }
        KorvaneFunctions::StatusText(QStringLiteral("Calcul terminé !"), 9, 5000);
    });
}

qint16 CalcProduitMPConforme(qint32 idproduit) {
    return Trap("AppData.CalcProduitMPConforme", Propagate, {idproduit}, [&] {
        qint16 code = 0;
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT quantitecommandee, quantitepesee FROM commande_produit WHERE idproduit = ?;"),
                                   {idproduit});
        // Without a row for the line the code stays 0, the same as for a line not weighed yet.
        if (!rs.Eof()) code = ProduitMPConforme(rs.Field(QStringLiteral("quantitecommandee")), rs.Field(QStringLiteral("quantitepesee")));
        CloseRs(rs);
        return code;
    });
}

qint16 ProduitMPConforme(const QVariant& quantitecommandee, const QVariant& quantitepesee) {
    // A missing weight must be caught before the conversion, so that it is reported as
    // undetermined and not compared as a number.
    if (quantitepesee.isNull()) return 0;
    return outOfTolerance(KorvaneFunctions::CLng(quantitecommandee), KorvaneFunctions::CDbl(quantitepesee)) ? 2 : 1;
}

QString GetProduitCDC(qint32 idproduit) {
    return Trap("AppData.GetProduitCDC", Propagate, {idproduit}, [&] {
        return commonSpecifications(QStringLiteral("SELECT DISTINCT idformulecompo FROM commande_formule WHERE idproduit = ?;"), idproduit);
    });
}

QString GetFabricationCDC(qint32 idfab) {
    return Trap("AppData.GetFabricationCDC", Propagate, {idfab}, [&] {
        return commonSpecifications(QStringLiteral("SELECT DISTINCT idformulecompo FROM fab_formule WHERE idfab = ?;"), idfab);
    });
}

QString GetFormuleCDC(qint32 idformule) {
    return Trap("AppData.GetFormuleCDC", Propagate, {idformule}, [&] {
        // One formula needs no count of who shares each specification, so its list is taken
        // directly.
        return GetInList(QStringLiteral("SELECT DISTINCT idcdc FROM formule_cdc WHERE idformule = ? ORDER BY idcdc;"), {idformule});
    });
}

bool CompareProduits(qint32 a, qint32 b) {
    // Both directions are needed. If a has material 12 at 60 and b has 12 at 60 plus 15 at 40, the
    // first test finds nothing missing and the second finds 15. Two lines without raw materials
    // compare as equal.
    return Trap("AppData.CompareProduits", Propagate, {a, b}, [&] { return !missingRawMaterials(a, b) && !missingRawMaterials(b, a); });
}

bool CompareFabProduitParFormule(qint32 idfab, qint32 idproduit) {
    return Trap("AppData.CompareFabProduitParFormule", Propagate, {idfab, idproduit}, [&] {
        // Summing by formula makes versions interchangeable: 30 of one version and 20 of another
        // equal 50 of a single one. The LEFT JOIN keeps the share of a version that has no
        // formula_compo row, so it still weighs in the comparison.
        const QList<FormulaShare> p = formulaSharesOf(
            QStringLiteral("SELECT fc.idformule, SUM(cf.pourcentformule) AS pf FROM commande_formule cf "
                           "LEFT JOIN formule_compo fc ON cf.idformulecompo = fc.idformulecompo "
                           "WHERE cf.idproduit = ? GROUP BY fc.idformule ORDER BY fc.idformule;"),
            idproduit);
        const QList<FormulaShare> f = formulaSharesOf(
            QStringLiteral("SELECT fc.idformule, SUM(ff.pourcentformule) AS pf FROM fab_formule ff "
                           "LEFT JOIN formule_compo fc ON ff.idformulecompo = fc.idformulecompo "
                           "WHERE ff.idfab = ? GROUP BY fc.idformule ORDER BY fc.idformule;"),
            idfab);
        // Having no formula on either side is never a match, even when both are empty, unlike
        // CompareProduits.
        if (p.isEmpty() || f.isEmpty() || p.size() != f.size()) return false;
        // The lists are compared position by position, which works because both queries sort by
        // idformule. Shares of 60 and 60.1 differ by slightly more than 0.1 in binary, and
        // rounding brings that back to 0.1, which passes; 60 and 60.101 give 0.101 and fail.
        for (qsizetype i = 0; i < p.size(); ++i)
            // The difference on 3 decimals, as the shares are stored: exactly 0.1 is alike.
            if (p[i].idformule != f[i].idformule || std::round(std::fabs(p[i].pf - f[i].pf) * 1000) / 1000 > 0.1) return false;
        return true;
    });
}

qint32 QuantiteDonnee(qint32 idfab) {
    return KorvaneFunctions::CLng(KorvaneData::GetSum(QStringLiteral("SELECT SUM(quantite) FROM commande_fab WHERE idfab = ?;"), {idfab}));
}

void CalcFabricationDest(qint32 idfab) {
    Trap("AppData.CalcFabricationDest", Propagate, {idfab}, [&] {
        // The total is summed again from the rows and not adjusted by a difference, so repeating
        // the call with unchanged rows stores the same value.
        KorvaneData::Execute(QStringLiteral("UPDATE fab SET quantitedest = ? WHERE idfab = ?;"), {QuantiteDonnee(idfab), idfab});
    });
}

void InstallConformityCommands() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::CalcFabToutesConformes, [] { CalcFabToutesConformes(); });
}

}  // namespace Manufacturing
