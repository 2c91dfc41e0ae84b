/*
 * Looks up what the label window proposes for a subject, and what a packaging and model imply for
 * the label. Each proposal starts from one record and returns nothing when that record does not
 * exist, which callers take as "leave the fields alone". Batches and order lines have no
 * complement or directions of their own and derive them from the formulas behind them, while
 * formulas and raw materials store theirs. Id 1 stands in wherever no single answer is found.
 */
#include "labels/LabelProposals.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "documents/PrintModels.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Labels {

using KorvaneData::ValueWhole;

namespace {


// The one value of a column that every formula of the versions shares; 1 when
// they disagree or there is none. The versions are a sub-query on one bound key.
qint32 commonValue(const char* column, const QString& versions, qint32 key) {
    // The column and the sub-query are pasted into the text, so they must be literals of this code
    // and never input; only the key is bound. The sub-query must hold exactly one "?".
    const QString sql = QStringLiteral("SELECT DISTINCT %1 FROM formule WHERE idformule IN "
                                       "(SELECT DISTINCT idformule FROM formule_compo WHERE idformulecompo IN (%2));")
                            .arg(QLatin1String(column), versions);
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, {key});
    // DISTINCT reduces agreement to a single row: formulas with 4 and 4 give 4, while 4 and 7 give
    // two rows and so 1. No formula at all gives no row and also 1. A NULL next to a 4 counts as a
    // disagreement.
    const bool one = rs.RecordCount() == 1;
    const qint32 value = one ? ValueWhole(rs.Field(0)) : 1;
    KorvaneData::CloseRs(rs);
    return value;
}

// The two columns are judged separately, so a mixture can share its complement and still fall back
// to 1 for the directions.
void formulaTexts(PropositionEti& p, const QString& versions, qint32 key) {
    p.idcomplement = commonValue("idcomplement", versions, key);
    p.idmodeemploi = commonValue("idmodeemploi", versions, key);
}

// Completes the column name that holds the label file. The numbers are the positions in the
// window's packaging list, and anything other than 0 or 1 is read as bags.
const char* proposalPackagingSuffix(qint32 conditionnement) {
    switch (conditionnement) {
    case 0: return "vrac";
    case 1: return "big";
    default: return "sac";
    }
}

}  // namespace

// Proposal for a batch. The left join keeps batches without a depot, which would otherwise look as
// if they did not exist.
std::optional<PropositionEti> PropositionFabrication(qint32 idfab) {
    return Trap("AppPrint.PropositionFabrication", Propagate, {idfab}, [&]() -> std::optional<PropositionEti> {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT fab.nomfab, depot.idfabricant FROM fab LEFT JOIN depot ON fab.iddepot = depot.iddepot "
                           "WHERE fab.idfab = ?;"),
            {idfab});
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return std::nullopt;
        }
        PropositionEti p;
        p.nom = KorvaneData::GetFabricationName(KorvaneData::ValueText(rs.Field(QStringLiteral("nomfab"))), idfab, true, false);
        // All formula versions used in the batch take part, so the texts are proposed only where
        // every one of their formulas agrees.
        formulaTexts(p, QStringLiteral("SELECT DISTINCT idformulecompo FROM fab_formule WHERE idfab = ?"), idfab);
        const QVariant fabricant = rs.Field(QStringLiteral("idfabricant"));
        // NULL means either that the batch has no depot or that the depot names no manufacturer;
        // both give 1.
        p.idfabricant = fabricant.isNull() ? 1 : KorvaneFunctions::CLng(fabricant);
        p.nolot = KorvaneData::TexteLotFabrication(idfab);
        KorvaneData::CloseRs(rs);
        return p;
    });
}

// Proposal for an order line, built like that of a batch but through commande_formule. No depot is
// consulted here, so the manufacturer is always 1.
std::optional<PropositionEti> PropositionProduit(qint32 idproduit) {
    return Trap("AppPrint.PropositionProduit", Propagate, {idproduit}, [&]() -> std::optional<PropositionEti> {
        KorvaneData::RecordSet rs =
            KorvaneData::OpenReq(QStringLiteral("SELECT nomproduit FROM commande_produit WHERE idproduit = ?;"), {idproduit});
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return std::nullopt;
        }
        PropositionEti p;
        p.nom = KorvaneData::GetProduitName(KorvaneData::ValueText(rs.Field(QStringLiteral("nomproduit"))), idproduit, true,
                                               false);
        formulaTexts(p, QStringLiteral("SELECT DISTINCT idformulecompo FROM commande_formule WHERE idproduit = ?"),
                          idproduit);
        p.idfabricant = 1;
        p.nolot = KorvaneData::TexteLotProduit(idproduit);
        KorvaneData::CloseRs(rs);
        return p;
    });
}

// Proposal for a formula by name. The batch text is left unset on purpose of the result: a formula
// has no batch, so the window keeps what was typed.
std::optional<PropositionEti> PropositionFormule(const QString& nomformule) {
    return Trap("AppPrint.PropositionFormule", Propagate, {nomformule}, [&]() -> std::optional<PropositionEti> {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT idformule, nomformule, idcomplement, idmodeemploi FROM formule WHERE nomformule = ?;"),
            {nomformule});
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return std::nullopt;
        }
        PropositionEti p;
        p.nom = KorvaneData::ValueText(rs.Field(QStringLiteral("nomformule")));
        p.idcomplement = ValueWhole(rs.Field(QStringLiteral("idcomplement")));
        p.idmodeemploi = ValueWhole(rs.Field(QStringLiteral("idmodeemploi")));
        p.idfabricant = 1;
        // The version has to be read before the record set is closed, since the formula's id comes
        // from its current row.
        const qint32 version = KorvaneData::GetFormuleCompoID(ValueWhole(rs.Field(QStringLiteral("idformule"))));
        KorvaneData::CloseRs(rs);
        KorvaneData::RecordSet mps = KorvaneData::OpenReq(QStringLiteral("SELECT idmp FROM formule_mp WHERE idformulecompo = ?;"), {version});
        // A manufacturer can be named only when the formula consists of a single raw material, and
        // then it is that material's. With two or more lines, or none, the 1 set above stays, as
        // it does when the material has no manufacturer.
        if (mps.RecordCount() == 1) {
            const qint32 fabricant = ValueWhole(KorvaneData::GetField(QStringLiteral("mp"), QStringLiteral("idfabricant"),
                                                                  QStringLiteral("idmp"), ValueWhole(mps.Field(0)), 0));
            if (fabricant > 0) p.idfabricant = fabricant;
        }
        KorvaneData::CloseRs(mps);
        return p;
    });
}

// Proposal for a raw material by name. Everything comes from its own row; a manufacturer of 0
// means none and becomes 1, and the batch text stays unset.
std::optional<PropositionEti> PropositionMP(const QString& nommp) {
    return Trap("AppPrint.PropositionMP", Propagate, {nommp}, [&]() -> std::optional<PropositionEti> {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT nommp, idcomplement, idmodeemploi, idfabricant FROM mp WHERE nommp = ?;"), {nommp});
        if (rs.Eof()) {
            KorvaneData::CloseRs(rs);
            return std::nullopt;
        }
        PropositionEti p;
        p.nom = KorvaneData::ValueText(rs.Field(QStringLiteral("nommp")));
        p.idcomplement = ValueWhole(rs.Field(QStringLiteral("idcomplement")));
        p.idmodeemploi = ValueWhole(rs.Field(QStringLiteral("idmodeemploi")));
        const qint32 fabricant = ValueWhole(rs.Field(QStringLiteral("idfabricant")));
        p.idfabricant = fabricant == 0 ? 1 : fabricant;
        KorvaneData::CloseRs(rs);
        return p;
    });
}

// There are only two closing texts: bulk has its own, while big bags and bags share the second.
// CmbCond_Click searches the result for placeholders to decide which fields to enable.
QString TexteFinEti(qint32 conditionnement) {
    return KorvaneData::GetBaseOption(conditionnement == 0 ? QStringLiteral("TexteFinEtiVrac") : QStringLiteral("TexteFinEtiSac"),
                                      QString());
}

// Goes from the model's row to the label file for the packaging, then to that file's NbPages
// setting. For example, packaging 1 reads the column fichieretibig. Nothing is returned only when
// the model itself is not found.
std::optional<QString> NbPagesModele(const QString& nommodele, qint32 conditionnement) {
    return Trap("AppPrint.NbPagesModele", Propagate, {nommodele, conditionnement}, [&]() -> std::optional<QString> {
        KorvaneData::RecordSet model = Documents::OuvrirModele(nommodele);
        if (model.Eof()) {
            KorvaneData::CloseRs(model);
            return std::nullopt;
        }
        const QString file =
            KorvaneData::ValueText(model.Field(QStringLiteral("fichiereti") + QLatin1String(proposalPackagingSuffix(conditionnement))));
        KorvaneData::CloseRs(model);
        // A missing setting counts as one page. The value is returned as text without a check, so
        // the caller must parse it before using it as a number.
        return KorvaneFunctions::GetINIValue(QStringLiteral("Printer\\") + file, QStringLiteral("General"),
                                             QStringLiteral("NbPages"), QStringLiteral("1"));
    });
}

}  // namespace Labels
