/*
 * Turns one delivery note into invoicing records appended to a transfer file, in either or both of
 * two record layouts chosen by settings. ExportBLFacturation calls the exporter of each active
 * layout, and each exporter hands readThenSend a callback that only reads the database and builds
 * the text and log lines. When that callback has filled in a NoteSend, the writes follow outside
 * the snapshot: typed codes first, then the file, its log and the note's mark. g_typedCodes is the
 * state shared between the helpers during the reads, so that a code typed for one line serves the
 * next ones. Leaving the NoteSend unset is how an exporter refuses a note or leaves it as it is.
 */
#include "exchanges/InvoicingExports.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Domains.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/FreshSchema.h"
#include "manufacturing/OrderLineComposition.h"
#include "shell/InputBoxes.h"

#include <QHash>

#include <cstdlib>
#include <optional>
#include <utility>

namespace Exchanges {

using KorvaneData::Execute;
using KorvaneData::GetBaseOption;
using KorvaneData::GetCount;
using KorvaneData::OpenReq;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;
using KorvaneData::RecordSet;

namespace {

const QString kFacturation = QStringLiteral("Facturation");
// Ends the code prompts: Annuler gives an empty code, which the callers turn into the generic code
// or into no record, depending on the kind of line.
const QString kSiPasCode = QStringLiteral(". Si vous ne l'avez pas, cliquez sur Annuler.");
// Returned by ProjectionExportBL alongside a note that is sent all the same; a non-empty result
// there is not proof that nothing was written.
const QString kCodeGeneriqueUtilise = QStringLiteral("Pas de code facturation précisé, le code générique a été utilisé.");

// A null column counts as 0, so the callers cannot tell the two apart; a field where the
// difference matters is kept as a QVariant instead.
qint32 intOf(const QVariant& v) { return v.isNull() ? 0 : KorvaneFunctions::CLng(v); }
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The invoicing codes typed while an export reads its note: each asked once
// for the export, and stored once the reads are done, on its own, never
// inside the reads' snapshot (which writes nothing).
struct TypedCodes {
    QHash<QString, QString> codes;  // "table.column.key" -> code
    // Run by readThenSend in the order typed, once the snapshot is committed.
    QList<std::pair<QString, QVariantList>> updates;
};
// Points at the running readThenSend's own TypedCodes and is null outside one; typedCode then
// finds nothing and keepTypedCode writes at once.
TypedCodes* g_typedCodes = nullptr;

// To be asked after the column itself is found empty: the pending update has not run yet, so a
// query made during the same export still returns the column empty.
QString typedCode(const QString& row) { return g_typedCodes ? g_typedCodes->codes.value(row) : QString(); }

// A code typed for table.column: one its column refuses (too long, a tab or a
// line break, a character the site cannot store) is said, and asked again as
// typed; empty when the clerk has none (Annuler).
QString askCode(const QString& prompt, const QString& table, const QString& column, const QString& defaultText = QString()) {
    // The callback's false makes the box come back, its true accepts the text; value_or turns the
    // absence of an answer into an empty string, so callers have one case to test.
    return KorvaneFunctions::InputBoxUntilTaken(prompt, kFacturation, defaultText, [&](const QString& typed) {
               if (const std::optional<QString> refusal = KorvaneData::TypedRefusal(table, column, typed)) {
                   KorvaneFunctions::MsgBox(*refusal, KorvaneFunctions::MsgIcon::Information, KorvaneFunctions::MsgButtons::OK, kFacturation);
                   return false;
               }
               return true;
           })
        .value_or(QString());
}

// Keeps a typed code for the rest of the export and queues its update. An empty code is not
// remembered, so after Annuler the same question can come back for the next line that needs that
// code.
void keepTypedCode(const QString& row, const QString& code, const QString& sql, const QVariantList& params) {
    if (code.isEmpty()) return;
    // No export is gathering codes, so there is no later step that would run the update; it has to
    // be written here.
    if (!g_typedCodes) {
        Execute(sql, params);
        return;
    }
    // The row key must be built exactly as in the typedCode call of the same caller, or the code
    // is asked again.
    g_typedCodes->codes.insert(row, code);
    g_typedCodes->updates.append({sql, params});
}

// The delivery note as the exports read it.
struct BonLivraison {
    qint32 idbl = 0;
    qint32 idclient = 0;
    qint32 idplanning = 0;
    QString dateheurebl;
};

// Gives nothing when the note does not exist; null columns of an existing note come back as 0 or
// empty text.
std::optional<BonLivraison> readDeliveryNote(qint32 idbl) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT idclient, idplanning, dateheurebl FROM bl WHERE idbl = ?"), {idbl});
    if (rs.Eof()) return std::nullopt;
    return BonLivraison{idbl, intOf(rs.Field("idclient")), intOf(rs.Field("idplanning")), textOf(rs.Field("dateheurebl"))};
}

// The client invoiced for the note's client: itself, or the one its
// client_fact row names; 0 when that row says nobody.
qint32 invoicedClient(qint32 idclient) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT idclientfact FROM client_fact WHERE idclient = ?"), {idclient});
    // No row at all means the client pays for itself, whereas a row with a null idclientfact gives
    // 0. Both exporters turn that 0 into state 2 without writing a file.
    if (rs.Eof()) return idclient;
    return intOf(rs.Field("idclientfact"));
}

// The representative's code: the last two characters of his name.
struct Commercial {
    QString nom;
    QString code;
    bool valide = false;
};
// Takes the code from the end of the name: "Nord 07" gives 07 and is valid, while "Nord" gives
// "rd" and is not, nor is a name of a single character. The callers must test valide before using
// code.
Commercial commercialOf(qint32 idcommercial) {
    Commercial c;
    c.nom = KorvaneData::GetCommercialName(idcommercial);
    c.code = c.nom.right(2);
    c.valide = c.code.size() == 2 && KorvaneFunctions::IsNumeric(c.code);
    return c;
}
QString commercialMessage(const Commercial& c) {
    return QStringLiteral("Le code du commercial ") + c.nom +
           QStringLiteral(" n'est pas précisé, vous devez l'indiquer pour facturer.");
}

// An order line of the note to invoice.
struct OrderLine {
    qint32 idproduit = 0;
    qint32 idcommande = 0;
    QString nomproduit;
    // Kept as a QVariant so that a null price stays distinct from a price of 0.
    QVariant prixproduit;
    // 0 stands for not weighed; invoicedQuantity then falls back on the ordered quantity.
    qint32 quantitepesee = 0;
    qint32 quantitecommandee = 0;
    // Not 0 for a line delivered in bags, which decides the code column in formulaShares.
    qint32 quantitesac = 0;
    // Null when the line names no depot; ProjectionExportBL then takes the default one.
    QVariant iddepot;
};

// The priced lines of the note's trip ordered by the note's own client.
QList<OrderLine> selectedLines(const BonLivraison& bl) {
    // The filter uses the note's own client, not the invoiced one, because a trip can carry lines
    // of several clients. A price of 0 passes, only a null one is left out. The sort on idproduit
    // fixes the order of the records in the file.
    RecordSet rs = OpenReq(QStringLiteral(
        "SELECT cp.idproduit, cp.idcommande, cp.nomproduit, cp.prixproduit, cp.quantitepesee, cp.quantitecommandee, "
        "cp.quantitesac, cp.iddepot FROM commande_produit cp INNER JOIN commande c ON c.idcommande = cp.idcommande "
        "WHERE cp.idproduit IN (SELECT idproduit FROM commande_planning WHERE idplanning = ?) AND c.idclient = ? "
        "AND cp.prixproduit IS NOT NULL ORDER BY cp.idproduit"),
                           {bl.idplanning, bl.idclient});
    QList<OrderLine> lines;
    for (; !rs.Eof(); rs.MoveNext())
        lines.append({intOf(rs.Field("idproduit")), intOf(rs.Field("idcommande")), textOf(rs.Field("nomproduit")),
                      rs.Field("prixproduit"), intOf(rs.Field("quantitepesee")), intOf(rs.Field("quantitecommandee")),
                      intOf(rs.Field("quantitesac")), rs.Field("iddepot")});
    return lines;
}

// The weighed quantity (else the ordered one) less the raw materials added by weight.
qint32 invoicedQuantity(const OrderLine& l) {
    // With 5200 kg weighed, 5000 ordered and 200 kg of materials added by weight, the result is
    // 5000. Those materials get their own records from mineralLines, so leaving them in would
    // invoice them twice. The subtraction is done in 64 bits so that the range test below sees the
    // true value.
    const qint64 q = qint64(l.quantitepesee != 0 ? l.quantitepesee : l.quantitecommandee) - Manufacturing::CalcMinerauxProduit(l.idproduit);
    if (q > INT32_MAX || q < INT32_MIN) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
    return qint32(q);
}

// One material used by percentage and without its own price is enough. Otherwise both exporters
// replace the formula shares by a single entry under the generic code.
bool invoicedByFormula(qint32 idproduit) {
    return GetCount(QStringLiteral("SELECT COUNT(*) FROM commande_mp WHERE idproduit = ? AND pourcentmp > 0 "
                                   "AND quantitecommandemp > 0 AND prixcommandemp IS NULL"),
                    {idproduit}) > 0;
}

// One formula share of a line: its code (asked and stored when missing),
// its price, its kilograms.
struct FormulaShare {
    qint32 idformulecompo = 0;
    QString code;  // empty: the generic code stands in
    qint32 quantite = 0;
    PrixTonne prix = 0;
};

// Splits the quantity q of a line among its formulas. The code column depends on the line: bag or
// big bag when it has a bag count, contract when a contract operation is tied to the line and
// formula, plain codefacture otherwise. An empty code in the result is left for the caller to
// replace, since only the caller knows its generic code.
QList<FormulaShare> formulaShares(const OrderLine& l, qint32 q) {
    RecordSet rs = OpenReq(QStringLiteral(
        "SELECT cf.idformulecompo, f.idformule, f.nomformule, cf.pourcentformule, f.codefacture, f.codefacturesac, "
        "f.codefacturebig, f.codefacturecontrat FROM commande_formule cf "
        "INNER JOIN formule_compo fc ON fc.idformulecompo = cf.idformulecompo "
        "INNER JOIN formule f ON f.idformule = fc.idformule WHERE cf.idproduit = ? ORDER BY cf.idcommandeformule"),
                           {l.idproduit});
    QList<FormulaShare> parts;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idformule = intOf(rs.Field("idformule"));
        QString column;
        QString label;
        PrixTonne prix = 0;
        // Bags come before contracts: a bagged line never looks for a contract, and its price is
        // the line's own.
        if (l.quantitesac != 0) {
            // An empty or unreadable bag limit fails here, before anything is written.
            const qint32 limite = KorvaneFunctions::CLng(GetBaseOption(QStringLiteral("LimiteSacBig"), QString()));
            // The limit itself still counts as a bag: with a limit of 50, a count of 50 takes
            // codefacturesac and 51 takes codefacturebig.
            const bool sac = l.quantitesac <= limite;
            column = sac ? QStringLiteral("codefacturesac") : QStringLiteral("codefacturebig");
            label = sac ? QStringLiteral("SAC ") : QStringLiteral("BIG ");
        } else {
            RecordSet contrat = OpenReq(QStringLiteral("SELECT cc.prixcontrat FROM contrat_client cc INNER JOIN contrat_op co "
                                                       "ON co.idcontrat = cc.idcontrat WHERE cc.idformule = ? AND co.idproduit = ? "
                                                       "ORDER BY co.idopcontrat"),
                                        {idformule, l.idproduit});
            // Only the oldest operation by idopcontrat counts when several tie the line to
            // contracts for this formula.
            if (!contrat.Eof()) {
                column = QStringLiteral("codefacturecontrat");
                label = QStringLiteral("CONTRAT ");
                // The leading 0 turns a null contract price into "0" instead of an empty text, and
                // leaves a number such as "250" with the same value.
                prix = PrixFromValue(QStringLiteral("0") + textOf(contrat.Field("prixcontrat")));
            } else {
                column = QStringLiteral("codefacture");
            }
        }
        // Also reached by a contract whose price is 0: its code column stays the contract one but
        // the line's price is used.
        if (prix == 0 && !l.prixproduit.isNull()) prix = PrixFromValue(l.prixproduit);
        QString code = textOf(rs.Field(column));
        const QString row = QStringLiteral("formule.%1.%2").arg(column).arg(idformule);
        // The column was read before the pending updates, so a code typed for an earlier line of
        // this note is found only here.
        if (code.isEmpty()) code = typedCode(row);
        const bool contratColumn = column == QLatin1String("codefacturecontrat");
        // The clerk is asked for a contract code, or when the price is 0. A priced share without a
        // code raises no question and goes out under the generic code.
        if (code.isEmpty() && (contratColumn || prix == 0)) {
            // For a contract the box opens on the formula's ordinary codefacture, which the clerk
            // can accept as it is; the other columns open empty.
            code = askCode(QStringLiteral("Indiquer le code facturation ") + label + QStringLiteral("pour la formule ") +
                               textOf(rs.Field("nomformule")) + kSiPasCode,
                           QStringLiteral("formule"), column, contratColumn ? textOf(rs.Field("codefacture")) : QString());
            // column is one of the four code columns named above.
            keepTypedCode(row, code, QStringLiteral("UPDATE formule SET %1 = ? WHERE idformule = ?").arg(column), {code, idformule});
        }
        const qint64 share = KorvaneFunctions::CLng(KorvaneFunctions::CDbl(rs.Field("pourcentformule")));
        // Computed in 64 bits and tested before it is narrowed: 100 percent of 21474837 kg gives
        // 2147483700, just past the 32-bit limit, and raises the overflow error.
        const qint64 product = share * q;
        if (product > INT32_MAX || product < INT32_MIN) KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
        // 60 percent of 5000 kg gives 300000, then 3000 kg. Each share is made a whole number on
        // its own, so the shares do not have to add up exactly to q.
        parts.append({intOf(rs.Field("idformulecompo")), code, KorvaneFunctions::CLng(double(product) / 100.0), prix});
    }
    return parts;
}

// The raw materials ordered by weight, by ascending idmp, with their code
// (empty when the generic code must stand in).
struct MineralLine {
    qint32 idmp = 0;
    QString code;
    qint32 quantite = 0;
};
// Rows of the same material are summed into one record. The code comes from the material, else
// from the first formula bearing the same name as the material. Nothing is asked here: a code
// still empty is replaced by the generic one in the callers.
QList<MineralLine> mineralLines(qint32 idproduit) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, SUM(quantitecommandemp) AS somme FROM commande_mp WHERE idproduit = ? "
                                          "AND pourcentmp = 0 AND quantitecommandemp > 0 GROUP BY idmp ORDER BY idmp"),
                           {idproduit});
    QList<MineralLine> out;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idmp = intOf(rs.Field("idmp"));
        QString code = KorvaneData::GetStringValue(QStringLiteral("SELECT codefacture FROM mp WHERE idmp = ?"), QString(), {idmp});
        if (code.isEmpty())
            code = KorvaneData::GetStringValue(QStringLiteral("SELECT codefacture FROM formule WHERE nomformule = ? ORDER BY idformule"),
                                               QString(), {KorvaneData::GetMPName(idmp)});
        out.append({idmp, code, KorvaneFunctions::CLng(rs.Field("somme"))});
    }
    return out;
}

// The exchange operations an order line drew (kg > 0), with the raw material of their account.
struct ExchangeOperation {
    qint32 idmp = 0;
    qint32 quantite = 0;
};
// One entry per operation, not summed, so two drawings on the same account give two records.
QList<ExchangeOperation> exchangeOperations(qint32 idproduit) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT ec.idmp, eo.quantiteop FROM echange_op eo INNER JOIN echange_client ec "
                                          "ON ec.idechange = eo.idechange WHERE eo.idproduit = ? AND eo.quantiteop > 0 "
                                          "ORDER BY eo.idopechange"),
                           {idproduit});
    QList<ExchangeOperation> out;
    for (; !rs.Eof(); rs.MoveNext()) out.append({intOf(rs.Field("idmp")), intOf(rs.Field("quantiteop"))});
    return out;
}

// The mark follows what was just sent (or that there is nothing to send),
// whatever it was: set under the note's lock, its state read there, so that
// a workstation sending it at the same moment (FacturerBL, which refuses a
// note no longer to invoice) is wholly before or after.
void setInvoiceState(qint32 idbl, const QString& state) {
    // sendNote calls this inside its own transaction, so that the mark and the transfer's record
    // are committed together.
    KorvaneData::Transaction tx;
    KorvaneData::LockRow(QStringLiteral("bl"), QStringLiteral("idbl"), idbl);
    KorvaneData::GetStringValue(QStringLiteral("SELECT facture FROM bl WHERE idbl = ?"), QString(), {idbl});
    Execute(QStringLiteral("UPDATE bl SET facture = ? WHERE idbl = ?"), {state, idbl});
    tx.Commit();
}

// The note's lines to the transfer file, their log copies as it went, and
// the note marked with its send.
void sendNote(const QString& path, const QString& text, const QString& logName, const QStringList& logLines, qint32 idbl, bool reversal) {
    // The file is appended before the mark is set: an error raised here leaves the note in its
    // former state, so it can be sent again.
    const TransferOutcome outcome = AppendTransferText(path, text);
    LogTransferLines(logName, logLines, outcome);
    KorvaneData::Transaction tx;
    // A reversal puts the note back to 0, to be invoiced again; a normal send sets it to 1.
    setInvoiceState(idbl, reversal ? QStringLiteral("0") : QStringLiteral("1"));
    // Must stay in the same transaction as the note's state, or one could be stored without the
    // other.
    TransferMarked(text);
    tx.Commit();
}

// The shared folder is the default when the option has no value of its own; the exporters still
// test the result for empty before building a path.
QString exchangeFolder(const QString& key) { return GetBaseOption(key, KorvaneData::DefaultDossierPartage); }

// What an export sends of one note, once it is read: its lines to a file,
// or only the note's new state.
struct NoteSend {
    QString path;
    QString text;
    QString logName;
    QStringList logLines;
    QString state;  // set: no file, the note put in this state
};

// Everything the file says of the note (its client, lines, prices, codes,
// quantities, from every table) is read in one snapshot of the database, so
// that a price another workstation changes meanwhile is either the old one on
// every record or the new one on every record; then the note is sent (its
// record, the file, its mark). A caller's transaction is joined, and opened
// as a snapshot by that caller.
template <typename Result, typename Read>
Result readThenSend(qint32 idbl, bool reversal, Read read) {
    // Stays empty unless the callback fills it in, and then neither the file nor the note's state
    // is touched.
    std::optional<NoteSend> send;
    TypedCodes typed;
    Result result;
    {
        // Puts the former pointer back however the block is left, an exception included; without
        // it g_typedCodes would go on pointing at a local that no longer exists.
        struct Keeping {
            TypedCodes* before;
            ~Keeping() { g_typedCodes = before; }
        } keeping{std::exchange(g_typedCodes, &typed)};
        KorvaneData::Transaction snapshot(KorvaneData::Reads::Snapshot);
        result = read(send);
        // The snapshot ends before the first write, since the updates and the mark below need to
        // be on their own and not part of the reads.
        snapshot.Commit();
    }
    // Runs even when the export refused the note, so codes already typed are not asked again at
    // the next attempt. When the reads raise an error this line is not reached and the typed codes
    // are lost.
    for (const auto& [sql, params] : std::as_const(typed.updates)) Execute(sql, params);
    if (!send) return result;
    // A NoteSend with a state has no text or path, so the two ways exclude each other.
    if (!send->state.isEmpty()) setInvoiceState(idbl, send->state);
    else sendNote(send->path, send->text, send->logName, send->logLines, idbl, reversal);
    return result;
}

}  // namespace

// Takes the first priced row by idcommandemp when the material appears several times on the line.
// The result 0 covers both no price and a price of 0, and callers treat them alike.
PrixTonne GetPrixMPProduit(qint32 idproduit, qint32 idmp) {
    return Trap("AppData.GetPrixMPProduit", Propagate, {idproduit, idmp}, [&] {
        RecordSet rs = OpenReq(QStringLiteral("SELECT prixcommandemp FROM commande_mp WHERE idproduit = ? AND idmp = ? "
                                              "AND prixcommandemp IS NOT NULL ORDER BY idcommandemp"),
                               {idproduit, idmp});
        return rs.Eof() ? PrixTonne(0) : PrixFromValue(rs.Field("prixcommandemp"));
    });
}

// Tells how much of a line is covered by the client's exchanges for the kind of cereal idmp
// belongs to. The quantity adds up the operations on every material of that same kind, not on idmp
// alone. The code is the material's codeechange, else its codefacture, and can still be empty.
CerealeEchange CeresExportBLCereale(qint32 idproduit, qint32 idmp) {
    return Trap("AppData.CeresExportBLCereale", Propagate, {idproduit, idmp}, [&] {
        RecordSet kind = OpenReq(QStringLiteral("SELECT eco.idechangemp, m.codeechange, m.codefacture FROM echange_mp em "
                                                "INNER JOIN echange_compo eco ON eco.idechangemp = em.idechangemp "
                                                "INNER JOIN mp m ON m.idmp = eco.idmp WHERE eco.idmp = ? ORDER BY eco.idechangecompo"),
                                 {idmp});
        CerealeEchange out;
        // A material that belongs to no exchange kind gets the default result, without looking at
        // the operations.
        if (kind.Eof()) return out;
        RecordSet ops = OpenReq(QStringLiteral("SELECT COUNT(*) AS nb, SUM(eo.quantiteop) AS somme FROM echange_op eo "
                                               "INNER JOIN echange_client ec ON ec.idechange = eo.idechange "
                                               "WHERE eo.idproduit = ? AND eo.quantiteop > 0 AND ec.idmp IN "
                                               "(SELECT idmp FROM echange_compo WHERE idechangemp = ?)"),
                                {idproduit, intOf(kind.Field("idechangemp"))});
        // The count is tested first because SUM over no row is null.
        if (intOf(ops.Field("nb")) > 0) {
            out.quantite = KorvaneFunctions::CLng(ops.Field("somme"));
            const QString echange = textOf(kind.Field("codeechange"));
            out.code = echange.isEmpty() ? textOf(kind.Field("codefacture")) : echange;
        }
        return out;
    });
}

// Adjusts the entries of one line for its raw materials before they are written. A material with
// its own price is taken out of the entry that contains it and becomes an entry of its own. In
// deduction mode an unpriced one is instead written straight to text as a "C" record. The caller
// must have filled entrees and must write them only afterwards.
void CeresPasseMP(const LigneCeres& ligne, QList<EntreeFacture>& entrees, qint32 nbFormules, QString& text) {
    Trap("AppData.CeresPasseMP", Propagate, {ligne.idproduit, nbFormules}, [&] {
        const QList<QPair<qint32, double>> uses = Manufacturing::GetQuantitesMPProduit(ligne.idproduit, {});
        const qsizetype nbUses = uses.size();
        auto lineC = [&](const QString& code, qint32 kg) {
            return CeresExportBLLigne(ligne.deductionMode, ligne.depotCode, ligne.idbl, ligne.idproduit, ligne.dateBL,
                                      ligne.idclient, ligne.salesRepCode, QStringLiteral("C"), code, kg, 0, ligne.reversal, ligne.logLines);
        };
        QString codeMP;  // held across the uses: set only when resolved
        for (const auto& [idmp, kg] : uses) {
            const qint32 qm = KorvaneFunctions::CLng(kg);
            const PrixTonne p = GetPrixMPProduit(ligne.idproduit, idmp);
            const CerealeEchange x = CeresExportBLCereale(ligne.idproduit, idmp);

            // The line is made of a single material covered by an exchange, so the whole last
            // entry simply takes the exchange code.
            if (x.quantite > 0 && !x.code.isEmpty() && nbUses == 1) {
                if (!entrees.isEmpty()) entrees.last().code = x.code;
            } else if (p > 0 || ligne.deductionMode) {
                // The exchange code wins over the material's own, which is looked up or asked only
                // when there is no exchange.
                if (x.quantite > 0 && !x.code.isEmpty()) {
                    codeMP = x.code;
                } else {
                    RecordSet mp = OpenReq(QStringLiteral("SELECT nommp, codefacture FROM mp WHERE idmp = ?"), {idmp});
                    const QString row = QStringLiteral("mp.codefacture.%1").arg(idmp);
                    if (mp.Eof()) {
                        codeMP.clear();
                    } else if (!textOf(mp.Field("codefacture")).isEmpty()) {
                        codeMP = textOf(mp.Field("codefacture"));
                    } else if (!typedCode(row).isEmpty()) {
                        codeMP = typedCode(row);
                    } else {
                        codeMP = askCode(QStringLiteral("Indiquer le code article facturation pour la matière première ") +
                                             textOf(mp.Field("nommp")) + kSiPasCode,
                                         QStringLiteral("mp"), QStringLiteral("codefacture"));
                        keepTypedCode(row, codeMP, QStringLiteral("UPDATE mp SET codefacture = ? WHERE idmp = ?"), {codeMP, idmp});
                    }
                }
            }

            if (p <= 0) {
                // Deduction records are written only when the line uses more materials than it has
                // formulas: two formulas using two materials in all give none, a third material
                // brings them in.
                if (!ligne.deductionMode || codeMP.isEmpty() || nbUses <= nbFormules) continue;
                // The part of the use the client's exchange covers (up to 20 kg
                // over it) goes under the exchange code.
                if (x.quantite <= 0) {
                    text += lineC(codeMP, qm);
                } else if (qm <= x.quantite + 20) {
                    // With 1000 kg exchanged, a use of 1015 kg goes entirely under the exchange
                    // code; one of 1500 kg is split below into 1000 under that code and 500 under
                    // the material's.
                    text += lineC(x.code, qm);
                } else {
                    text += lineC(x.code, x.quantite);
                    text += lineC(codeMP, qm - x.quantite);
                }
                continue;
            }

            // Priced on its own: the raw material leaves the entry that holds it.
            qsizetype found = -1;
            // Finds the first entry to deduct from. Origin 0 is the single generic entry and holds
            // everything; a positive origin is a formula composition, checked against its
            // materials. Origin -1 marks a material already taken out and is never matched.
            for (qsizetype i = 0; i < entrees.size() && found < 0; ++i) {
                const EntreeFacture& e = entrees[i];
                if (e.origine == 0 ||
                    (e.origine > 0 && GetCount(QStringLiteral("SELECT COUNT(*) FROM formule_mp WHERE idformulecompo = ? AND idmp = ?"),
                                               {e.origine, idmp}) > 0))
                    found = i;
            }
            const EntreeFacture own{-1, codeMP, qm, p};
            // No entry contains the material, so its record is added without lowering another one.
            if (found < 0) {
                entrees.append(own);
                continue;
            }
            // A reference into the list: it has to be written to before the appends below, which
            // may move the entries.
            EntreeFacture& e = entrees[found];
            const qint32 ke = e.quantite;
            // Within less than 10 kg the entry is taken to be the material itself and replaced,
            // which avoids a leftover record of a few kilograms: 1000 kg against a use of 995
            // becomes one entry of 995.
            if (std::abs(qint64(ke) - qm) < 10) {
                e = own;
            } else if (ke > qm) {
                // An entry of 5000 kg with a use of 800 becomes 4200 at its old code and price
                // plus 800 for the material, so the total is unchanged.
                e.quantite = ke - qm;
                entrees.append(own);
            } else {
                // The use exceeds the entry: 500 kg against 800 gives entries of 500 and 300, both
                // under the material's code and price, and nothing remains under the former code.
                e = EntreeFacture{-1, codeMP, ke, p};
                entrees.append(EntreeFacture{-1, codeMP, qm - ke, p});
            }
        }
    });
}

// Returns false when the note is refused, but also when the generic code stood in for a missing
// one, in which case the note is sent all the same. True also covers a note with nobody to invoice
// or without a priced line.
bool CeresExportBL(qint32 idbl, bool reversal) {
    return Trap("AppData.CeresExportBL", Propagate, {idbl, reversal}, [&]() -> bool {
      return readThenSend<bool>(idbl, reversal, [&](std::optional<NoteSend>& send) -> bool {
        const QString generique = GetBaseOption(QStringLiteral("CeresCodeGenerique"), QString());
        const bool deduction = GetBaseOption(QStringLiteral("CeresDeductionsMP"), QStringLiteral("0")) == QLatin1String("1");
        QString depot = ZeroFill(GetBaseOption(QStringLiteral("CeresDepotFactures"), QString()), 2);
        // A depot that fills out to 00 is replaced by 01.
        if (depot == QLatin1String("00")) depot = QStringLiteral("01");
        const QString dossier = exchangeFolder(QStringLiteral("CeresDossier"));
        if (dossier.isEmpty() || generique.isEmpty()) return false;
        // Deduction mode writes to the same file name in the ia subfolder, so the two kinds of
        // records never share a file.
        const QString path = ExchangePath(dossier, deduction ? QStringLiteral("ia/RUDUSINE.TXT") : QStringLiteral("RUDUSINE.TXT"));

        const std::optional<BonLivraison> bl = readDeliveryNote(idbl);
        if (!bl) return false;
        bool result = true;
        const qint32 idclientFact = invoicedClient(bl->idclient);

        QString salesRep;
        if (deduction) {
            const qint32 idcommercial = GetCount(QStringLiteral("SELECT idcommercial FROM client WHERE idclient = ?"), {idclientFact});
            // Tells a missing client from one whose representative is 0; only the missing client
            // falls back on representative 1.
            const bool hasClient = GetCount(QStringLiteral("SELECT COUNT(*) FROM client WHERE idclient = ?"), {idclientFact}) > 0;
            const Commercial c = commercialOf(hasClient ? idcommercial : 1);
            if (!c.valide) {
                KorvaneFunctions::MsgBox(commercialMessage(c), KorvaneFunctions::MsgIcon::Critical);
                return false;
            }
            salesRep = c.code;
        }

        const QList<OrderLine> lines = selectedLines(*bl);
        // Tested before the empty list, so that a note nobody pays for gets state 2 even when it
        // has no priced line.
        if (idclientFact == 0) {
            send = NoteSend{};
            send->state = QStringLiteral("2");
            return true;
        }
        // No priced line: nothing is written and the note stays to invoice, on
        // the board's list where its price is entered.
        if (lines.isEmpty()) return true;

        QString text;
        QStringList logLines;
        for (const OrderLine& l : lines) {
            // Carries a pointer to logLines, so the records CeresPasseMP writes are logged in the
            // same list, in the order of the file.
            const LigneCeres ligne{deduction, depot, idbl, l.idproduit, bl->dateheurebl, idclientFact, salesRep, reversal, &logLines};
            auto add = [&](const QString& kind, const QString& code, qint32 kg, PrixTonne prix) {
                text += CeresExportBLLigne(deduction, depot, idbl, l.idproduit, bl->dateheurebl, idclientFact, salesRep,
                                           kind, code, kg, prix, reversal, &logLines);
            };
            const qint32 q = invoicedQuantity(l);
            QList<EntreeFacture> entrees;
            // Stays 1 for a line invoiced under the generic code, which CeresPasseMP then compares
            // with the number of materials.
            qint32 nbFormules = 1;
            if (invoicedByFormula(l.idproduit)) {
                const QList<FormulaShare> parts = formulaShares(l, q);
                nbFormules = qint32(parts.size());
                for (const FormulaShare& p : parts) {
                    if (p.code.isEmpty()) result = false;
                    entrees.append({p.idformulecompo, p.code.isEmpty() ? generique : p.code, p.quantite, p.prix});
                }
            } else {
                entrees.append({0, generique, q, 0});
            }
            // Has to come before the loop below, which writes the entries as this call leaves
            // them; the "C" records therefore stand ahead of the line's "F" records.
            CeresPasseMP(ligne, entrees, nbFormules, text);
            for (const EntreeFacture& e : entrees) add(QStringLiteral("F"), e.code, e.quantite, e.prix);
            for (const MineralLine& m : mineralLines(l.idproduit)) {
                if (m.code.isEmpty()) result = false;
                add(QStringLiteral("F"), m.code.isEmpty() ? generique : m.code, m.quantite, GetPrixMPProduit(l.idproduit, m.idmp));
            }
            if (!deduction) continue;
            for (const ExchangeOperation& op : exchangeOperations(l.idproduit)) {
                RecordSet eco = OpenReq(QStringLiteral("SELECT eco.idechangecompo, eco.codearticle, em.nomechangemp FROM echange_compo eco "
                                                       "INNER JOIN echange_mp em ON em.idechangemp = eco.idechangemp "
                                                       "WHERE eco.idmp = ? ORDER BY eco.idechangecompo"),
                                        {op.idmp});
                // A material outside every exchange kind has no article to name, so its operation
                // gives no record.
                if (eco.Eof()) continue;
                QString code = textOf(eco.Field("codearticle"));
                const QString row = QStringLiteral("echange_compo.codearticle.%1").arg(intOf(eco.Field("idechangecompo")));
                if (code.isEmpty()) code = typedCode(row);
                if (code.isEmpty()) {
                    code = askCode(QStringLiteral("Indiquer le code article facturation pour la céréale ") +
                                       textOf(eco.Field("nomechangemp")) + QStringLiteral(" / l'article ") +
                                       KorvaneData::GetMPName(op.idmp) + kSiPasCode,
                                   QStringLiteral("echange_compo"), QStringLiteral("codearticle"));
                    keepTypedCode(row, code, QStringLiteral("UPDATE echange_compo SET codearticle = ? WHERE idechangecompo = ?"),
                                  {code, intOf(eco.Field("idechangecompo"))});
                }
                // Without a code, after Annuler, the operation is left out; the generic code is
                // not used for exchanges and the result is not changed.
                if (!code.isEmpty()) add(QStringLiteral("I"), code, op.quantite, 0);
            }
        }

        // The file first: when it cannot be written the note keeps its state.
        send = NoteSend{path, text, QStringLiteral("Ceres"), logLines, QString()};
        return result;
      });
    });
}

// Returns an empty text when the note was sent without remark or had nothing to send, otherwise
// the message to show. Unlike CeresExportBL it always needs a valid representative, writes
// exchange records without a setting, and does not take priced materials out of the formula
// shares.
QString ProjectionExportBL(qint32 idbl, bool reversal) {
    return Trap("AppData.ProjectionExportBL", Propagate, {idbl, reversal}, [&]() -> QString {
      return readThenSend<QString>(idbl, reversal, [&](std::optional<NoteSend>& send) -> QString {
        const QString generique = GetBaseOption(QStringLiteral("ProjectionCodeGenerique"), QString());
        const bool numCommande = GetBaseOption(QStringLiteral("ProjectionNumCommande"), QStringLiteral("0")) == QLatin1String("1");
        const QString dossier = exchangeFolder(QStringLiteral("ProjectionDossier"));
        if (dossier.isEmpty()) return QStringLiteral("Le dossier de transmission n'est pas défini.");
        if (generique.isEmpty()) return QStringLiteral("Le code générique n'est pas défini.");
        const QString path = ExchangePath(dossier, QStringLiteral("RUDUSINE.TXT"));

        const std::optional<BonLivraison> bl = readDeliveryNote(idbl);
        if (!bl) return QStringLiteral("Ce bon de livraison n'existe pas.");
        QString message;
        const qint32 idclientFact = invoicedClient(bl->idclient);

        // May find no row, notably when nobody is invoiced; that is accepted until the lines are
        // known, and refused further down only if there is something to send.
        RecordSet client = OpenReq(QStringLiteral("SELECT idcommercial, idcommercial2, modepaiement, echeancepaiement FROM client "
                                                  "WHERE idclient = ?"),
                                   {idclientFact});
        const qint32 second = client.Eof() ? 0 : intOf(client.Field("idcommercial2"));
        const qint32 first = client.Eof() ? 1 : intOf(client.Field("idcommercial"));
        // The second representative takes precedence whenever he is set; representative 1 stands
        // in for a client without a row.
        const Commercial c = commercialOf(second != 0 ? second : first);
        if (!c.valide) return commercialMessage(c);

        const QList<OrderLine> lines = selectedLines(*bl);
        if (idclientFact == 0) {
            send = NoteSend{};
            send->state = QStringLiteral("2");
            return QString();
        }
        if (lines.isEmpty()) return QString();
        if (client.Eof()) return QStringLiteral("Ce client n'existe pas.");
        const QString mode = textOf(client.Field("modepaiement"));
        // Any mode other than P or C, null included, is sent as a single space.
        const QString paymentMode = (mode == QLatin1String("P") || mode == QLatin1String("C")) ? mode : QStringLiteral(" ");
        const qint16 paymentTerm = client.Field("echeancepaiement").isNull() ? 0 : KorvaneFunctions::CInt(client.Field("echeancepaiement"));

        QString text;
        QStringList logLines;
        for (const OrderLine& l : lines) {
            const qint32 depot = l.iddepot.isNull() ? KorvaneData::GetDepotDefaultID() : intOf(l.iddepot);
            // 0 tells the record writer that order numbers are not in use.
            const qint32 commande = numCommande ? l.idcommande : 0;
            if (numCommande) {
                // Every line of the order must stand on a trip with a note for the order's client.
                const qint32 missing = GetCount(QStringLiteral(
                    "SELECT COUNT(*) FROM commande_produit cp WHERE cp.idcommande = ? AND NOT EXISTS ("
                    "SELECT 1 FROM commande_planning cpl INNER JOIN bl b ON b.idplanning = cpl.idplanning "
                    "WHERE cpl.idproduit = cp.idproduit AND b.idclient = "
                    "(SELECT c.idclient FROM commande c WHERE c.idcommande = cp.idcommande))"),
                                                {l.idcommande});
                // Returning here leaves send unset, so the text already built for earlier lines is
                // dropped and the whole note waits. The query does not look at prices, so an
                // unpriced line of the order can hold it back too.
                if (missing > 0)
                    return QStringLiteral("Pas d'envoi du BL pour facturation car au moins un produit de la commande n'est pas dans un BL.");
            }
            auto add = [&](const QString& kind, const QString& code, qint32 kg, PrixTonne prix) {
                text += ProjectionExportBLLigne(depot, idbl, commande, l.idproduit, bl->dateheurebl, idclientFact, c.code, kind,
                                                code, kg, prix, paymentMode, paymentTerm, reversal, &logLines);
            };
            const qint32 q = invoicedQuantity(l);
            if (invoicedByFormula(l.idproduit)) {
                for (const FormulaShare& p : formulaShares(l, q)) {
                    if (p.code.isEmpty()) message = kCodeGeneriqueUtilise;
                    add(QStringLiteral("F"), p.code.isEmpty() ? generique : p.code, p.quantite, p.prix);
                }
            } else {
                // The generic record carries the line's own price here, since no later step prices
                // the materials apart.
                add(QStringLiteral("F"), generique, q, PrixFromValue(l.prixproduit));
            }
            for (const MineralLine& m : mineralLines(l.idproduit)) {
                if (m.code.isEmpty()) message = kCodeGeneriqueUtilise;
                add(QStringLiteral("F"), m.code.isEmpty() ? generique : m.code, m.quantite, GetPrixMPProduit(l.idproduit, m.idmp));
            }
            for (const ExchangeOperation& op : exchangeOperations(l.idproduit)) {
                RecordSet em = OpenReq(QStringLiteral("SELECT em.idechangemp, em.nomechangemp, em.codeespece FROM echange_compo eco "
                                                      "INNER JOIN echange_mp em ON em.idechangemp = eco.idechangemp "
                                                      "WHERE eco.idmp = ? ORDER BY eco.idechangecompo"),
                                       {op.idmp});
                if (em.Eof()) continue;
                const QString nom = textOf(em.Field("nomechangemp"));
                QString code = textOf(em.Field("codeespece"));
                const QString row = QStringLiteral("echange_mp.codeespece.%1").arg(intOf(em.Field("idechangemp")));
                if (code.isEmpty()) code = typedCode(row);
                if (code.isEmpty()) {
                    code = askCode(QStringLiteral("Indiquer le code facturation pour l'espèce céréale ") + nom + kSiPasCode,
                                   QStringLiteral("echange_mp"), QStringLiteral("codeespece"));
                    // Runs before the list is split, so a typed list is stored whole and offers
                    // its choices again at later exports.
                    keepTypedCode(row, code, QStringLiteral("UPDATE echange_mp SET codeespece = ? WHERE idechangemp = ?"),
                                  {code, intOf(em.Field("idechangemp"))});
                }
                // A value such as "A1;A2" offers A1 and A2; only the chosen one goes into the
                // record, and an empty choice leaves the operation out.
                if (code.contains(QLatin1Char(';'))) {
                    // A list of article codes: chosen at every export, never stored.
                    const QStringList codes = code.split(QLatin1Char(';'));
                    code = KorvaneMain::InputComboBox(QStringLiteral("Sélectionnez le code article pour la céréale ") + nom +
                                                          QStringLiteral(" du mélange ") + l.nomproduit + QStringLiteral(" :"),
                                                      QStringLiteral("Facturation céréales"), codes.first(), codes);
                }
                if (!code.isEmpty()) add(QStringLiteral("I"), code, op.quantite, 0);
            }
        }

        send = NoteSend{path, text, QStringLiteral("Projection"), logLines, QString()};
        return message;
      });
    });
}

// The two exports are independent: each reads the note in its own call, sends it and sets its
// mark. If the second refuses the note, the records the first has appended stay in its file. The
// result of an export that is not active keeps its default value.
ExportBLResult ExportBLFacturation(qint32 idbl, bool reversal) {
    return Trap("AppData.ExportBLFacturation", Propagate, {idbl, reversal}, [&] {
        ExportBLResult r;
        if (GetBaseOption(QStringLiteral("CeresActive"), QStringLiteral("0")) == QLatin1String("1")) r.ceres = CeresExportBL(idbl, reversal);
        if (GetBaseOption(QStringLiteral("ProjectionActive"), QStringLiteral("0")) == QLatin1String("1"))
            r.projection = ProjectionExportBL(idbl, reversal);
        return r;
    });
}

}  // namespace Exchanges
