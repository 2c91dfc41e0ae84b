// The table of a delivery note's copy: one five-cell row per order line.
#include "documents/DeliveryNote.h"

#include "base/Compat.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/ManufacturingData.h"
#include "manufacturing/OrderLineComposition.h"
#include "print/ClsKorvanePrint.h"

using Manufacturing::FormatQuantite;
using Manufacturing::GetProduitCDC;
using KorvaneData::CloseRs;
using KorvaneData::GetInList;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;

namespace Documents {

namespace {
using KorvaneFunctions::CrLf;

// Joins a number to its unit, so that word wrap in a narrow cell cannot put "kg" on a line of its
// own.
const QChar kNbsp(0x00A0);

qint32 whole(const KorvaneData::RecordSet& rs, const char* field) { return KorvaneFunctions::CLng(rs.Field(QString::fromLatin1(field))); }
QString text(const KorvaneData::RecordSet& rs, const char* field) { return ValueText(rs.Field(QString::fromLatin1(field))); }

// A detail line under the designation's first line.
void indent(QString& designation, const QString& detail) { designation += CrLf + QStringLiteral("       ") + detail; }

// The texts of the terms sheets of a query, skipping empty ones.
void addSpecifications(QString& designation, const QString& sql) {
    // Expects a complete statement without placeholders that returns the column textecdc. Each
    // text found becomes one indented detail of the designation.
    KorvaneData::RecordSet rs = OpenReq(sql);
    for (; !rs.Eof(); rs.MoveNext())
        if (const QString t = text(rs, "textecdc"); !t.isEmpty()) indent(designation, t);
    CloseRs(rs);
}

// "reste N kg", or the account's own word when nothing remains.
QString remaining(const KorvaneData::RecordSet& rs, const QString& finished) {
    // With 200 left the result is "reste 200 kg"; with 0 it is the caller's word, which differs
    // between contracts and bonuses.
    const qint32 left = whole(rs, "quantiterestante");
    return left == 0 ? finished : QStringLiteral("reste ") + QString::number(left) + kNbsp + QStringLiteral("kg");
}

// Ends with a comma and a space because remaining() is appended straight after: 300 used and 200
// left read "300 kg utilisés, reste 200 kg".
QString used(const KorvaneData::RecordSet& rs) { return QString::number(whole(rs, "quantiteop")) + kNbsp + QStringLiteral("kg utilisés, "); }

// The exchange cereal of a raw material; empty when no exchange holds it.
QString exchangeName(const QVariant& idmp) {
    const QVariant id = KorvaneData::GetField(QStringLiteral("echange_compo"), QStringLiteral("idechangemp"),
                                              QStringLiteral("idmp"), idmp, QString());
    // No match, or an answer that is not a number, gives an empty name instead of a conversion of
    // a meaningless value.
    if (id.isNull() || !KorvaneFunctions::IsNumeric(id)) return {};
    return KorvaneData::GetEchangeMPName(KorvaneFunctions::CLng(id));
}

// Builds one row from an order line. The designation grows step by step, so the order of the
// blocks below is the order on paper: raw materials, silo, terms sheets, contracts, exchanges,
// bonuses.
QStringList lineRow(const KorvaneData::RecordSet& line, qint32 kind, bool detailMP) {
    const qint32 idproduit = whole(line, "idproduit");
    QString designation = KorvaneData::GetProduitName(text(line, "nomproduit"), idproduit, true, true);
    QString quantity = FormatQuantite(whole(line, "quantitepesee")) + kNbsp + QStringLiteral("kg");

    if (detailMP) {
        // Each raw material adds one line to the designation and one to the quantity, which keeps
        // name and weight side by side as long as the product name above takes a single line. An
        // addition to one cell needs its counterpart in the other.
        for (const auto& [idmp, kg] : Manufacturing::GetQuantitesMPProduit(idproduit, {})) {
            indent(designation, KorvaneData::GetMPName(idmp));
            quantity += CrLf + FormatQuantite(KorvaneFunctions::CLng(kg));
        }
        // indent() begins with a line break of its own, so this extra one leaves a blank line
        // between the raw materials and the details that follow.
        designation += CrLf;
    }

    QString tare, gross;
    // A line can have several weighings. Tare and gross get their text from the same record, so
    // the nth lines of the two cells belong together; without weighings both cells stay empty.
    KorvaneData::RecordSet weighings = OpenReq(QStringLiteral("SELECT * FROM commande_pesee WHERE idproduit = ?;"), {idproduit});
    for (; !weighings.Eof(); weighings.MoveNext()) {
        tare += (tare.isEmpty() ? QString() : CrLf) + FormatQuantite(whole(weighings, "poidstare"));
        gross += (gross.isEmpty() ? QString() : CrLf) + FormatQuantite(whole(weighings, "poidsbrut"));
    }
    CloseRs(weighings);

    if (const QString silo = text(line, "silolivraison"); !silo.isEmpty())
        indent(designation, QStringLiteral("Livraison dans : ") + silo);

    // The default terms sheets come first and apply to any product; those tied to this order line
    // follow.
    addSpecifications(designation, QStringLiteral("SELECT * FROM cdc WHERE defautcdc <> '0';"));
    // The list holds identifiers read from the database as numbers.
    if (const QString list = GetProduitCDC(idproduit); !list.isEmpty() && list != QLatin1String("NULL"))
        addSpecifications(designation, QStringLiteral("SELECT * FROM cdc WHERE idcdc IN (") + list + QStringLiteral(");"));

    KorvaneData::RecordSet contracts =
        OpenReq(QStringLiteral("SELECT * FROM contrat_op NATURAL JOIN contrat_client WHERE idproduit = ?"), {idproduit});
    // One detail per contract the line draws on, with the quantity used and what is left. The
    // price is added on the manufacturer copy when it is not empty, and the tonnage is divided by
    // 1000 to be shown in tonnes: 2500 becomes 2.5.
    for (; !contracts.Eof(); contracts.MoveNext()) {
        QString l = QStringLiteral("Contrat ") + KorvaneData::GetFormuleName(whole(contracts, "idformule")) +
                    QStringLiteral(", ") + used(contracts) + remaining(contracts, QStringLiteral("contrat terminé"));
        // Prices are for the mill's eyes only.
        if (const QString prix = KorvaneFunctions::Decimales(text(contracts, "prixcontrat")); !prix.isEmpty() && kind == ExFabricant)
            l += QStringLiteral(" (") + prix + kNbsp + QStringLiteral("€ pour liv. ") +
                 KorvaneFunctions::CStr(whole(contracts, "tonnage") / 1000.0) + kNbsp + QStringLiteral("t)");
        indent(designation, l);
    }
    CloseRs(contracts);

    KorvaneData::RecordSet exchanges =
        OpenReq(QStringLiteral("SELECT * FROM echange_op NATURAL JOIN echange_client WHERE idproduit = ?"), {idproduit});
    for (; !exchanges.Eof(); exchanges.MoveNext())
        indent(designation, QStringLiteral("Echange ") + exchangeName(exchanges.Field(QStringLiteral("idmp"))) +
                                QStringLiteral(", ") + used(exchanges) + remaining(exchanges, QStringLiteral("contrat terminé")));
    CloseRs(exchanges);

    // Same layout as the two blocks above, but the raw material is named directly and an exhausted
    // bonus reads "stock terminé".
    KorvaneData::RecordSet bonuses = OpenReq(QStringLiteral("SELECT * FROM boni_op NATURAL JOIN boni_client WHERE idproduit = ?"), {idproduit});
    for (; !bonuses.Eof(); bonuses.MoveNext())
        indent(designation, QStringLiteral("Boni ") + KorvaneData::GetMPName(whole(bonuses, "idmp")) + QStringLiteral(", ") +
                                used(bonuses) + remaining(bonuses, QStringLiteral("stock terminé")));
    CloseRs(bonuses);

    // The cells are matched to the template's columns by position, so their order and number must
    // agree with its "Produits" section.
    return {QString::number(idproduit), designation, tare, gross, quantity};
}

}  // namespace

// For a single-line copy the note is not consulted: idproduit alone picks the row, even if the
// line has no order. The other kinds take the lines planned on the note's trip and keep those of
// its client, since a trip can serve several.
QList<QStringList> LignesBL(const NoteBL& note, qint32 kind, qint32 idproduit, bool detailMP) {
    KorvaneData::RecordSet lines =
        kind == ExClientProduit
            ? OpenReq(QStringLiteral("SELECT * FROM commande_produit NATURAL LEFT JOIN commande WHERE idproduit = ?;"), {idproduit})
            : OpenReq(QStringLiteral("SELECT * FROM commande_produit NATURAL LEFT JOIN commande "
                                     "WHERE idproduit IN (SELECT idproduit FROM commande_planning WHERE idplanning = ?) "
                                     "AND commande.idclient = ? ORDER BY idproduit;"),
                      {note.idplanning, note.idclient});
    QList<QStringList> rows;
    // The kind is passed on because it decides whether contract prices appear in the designation.
    for (; !lines.Eof(); lines.MoveNext()) rows << lineRow(lines, kind, detailMP);
    CloseRs(lines);
    return rows;
}

qint32 AjouterLignesBL(ClsKorvanePrint& job, const QString& templatePath, const NoteBL& note, qint32 kind, qint32 idproduit,
                       bool detailMP) {
    // The calls must keep this order: the template describes the table, StartTable opens it, the
    // rows follow, and EndTable closes it and gives the position. With no order lines the table is
    // still opened and closed, so the closing text has a place to start.
    job.ParseTable(templatePath, QStringLiteral("Produits"));
    job.StartTable();
    for (const QStringList& row : LignesBL(note, kind, idproduit, detailMP)) {
        QVariantList values;
        // AddRow takes variants, so the text cells are wrapped one by one in their existing order.
        for (const QString& cell : row) values << cell;
        job.AddRow(values, 0);
    }
    return KorvaneFunctions::CLng(double(job.EndTable(false)));
}

}  // namespace Documents
