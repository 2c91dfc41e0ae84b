// The closing text under each copy's table of a delivery note.
#include "documents/DeliveryNote.h"

#include "base/Compat.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneData::ValueText;

namespace Documents {

namespace {
using KorvaneFunctions::CrLf;

// Goes in front of an entry, not after it: two line breaks leave one blank line between entries,
// and the text does not end with an empty one.
const QString kEntry = QStringLiteral("\r\n\r\n");
const QString kDate = QStringLiteral("dd mmmm yyyy");

QString endText(const KorvaneData::RecordSet& rs, const char* field) { return ValueText(rs.Field(QString::fromLatin1(field))); }
// The field is turned into a whole number before formatting, so fractions of a kilogram are not
// printed.
QString kg(const KorvaneData::RecordSet& rs, const char* field) { return FormatQuantite(KorvaneFunctions::CLng(rs.Field(QString::fromLatin1(field)))); }

// Only the exact text "1" switches a block on; an absent option or another value leaves it out.
bool optionOn(const KorvaneData::RecordSet& model, const char* key) {
    return KorvaneData::GetOptionModele(model, QString::fromLatin1(key), QString()) == QLatin1String("1");
}

// The remaining quantity has the same column name in the three account tables, while the total's
// name differs and is passed in. A remainder of 500 out of 2000 gives "Reste 500 kg sur 2000 kg",
// with both numbers in FormatQuantite's notation.
QString remainingLine(const KorvaneData::RecordSet& rs, const char* total) {
    return CrLf + QStringLiteral("Reste ") + kg(rs, "quantiterestante") + QStringLiteral(" kg sur ") + kg(rs, total) +
           QStringLiteral(" kg");
}

// Goes from the raw material to its exchange through echange_compo, then to the name. When the
// lookup gives nothing numeric the name is empty and the rest of the entry is still printed.
QString endExchangeName(const QVariant& idmp) {
    const QVariant id = KorvaneData::GetField(QStringLiteral("echange_compo"), QStringLiteral("idechangemp"),
                                              QStringLiteral("idmp"), idmp, QString());
    if (id.isNull() || !KorvaneFunctions::IsNumeric(id)) return {};
    return KorvaneData::GetEchangeMPName(KorvaneFunctions::CLng(id));
}

}  // namespace

// Appends the blocks in a fixed order, whatever the order of the options in the model. It runs
// once per copy because kind decides what is included: comments, salesman and route go on the
// manufacturer copy alone, while contracts, exchanges and bonuses go on any copy.
QString TexteFinBL(const KorvaneData::RecordSet& model, const NoteBL& note, const Clients::InfosClient& client, qint32 kind) {
    QString t = KorvaneData::GetBaseOption(QStringLiteral("TexteFinBL"), QString());
    const bool fabricant = kind == ExFabricant;

    if (optionOn(model, "Commentaire") && fabricant) {
        if (!client.consignesfact.isEmpty()) t += kEntry + QStringLiteral("Consignes de facturation client : ") + client.consignesfact;
        // The trimmed text is just for the test: a comment made of spaces is left out, but a real
        // one is printed with its own spacing.
        if (!client.commentaire.trimmed().isEmpty()) t += kEntry + QStringLiteral("Commentaire client : ") + client.commentaire;
        // Each different comment of the client's orders on the trip, by order
        // number (grouped: DISTINCT cannot be ordered by another column everywhere).
        const QString list = KorvaneData::GetInList(
            QStringLiteral("SELECT idproduit FROM commande_planning WHERE idplanning = ?;"), {note.idplanning});
        // The identifier list goes into the SQL text, since one placeholder cannot stand for a
        // whole list; the client is bound as usual. The client condition matters because a trip
        // can carry other clients' orders. If orders 12, 15 and 18 have the comments A, B and A,
        // the result is A (first order 12), then B (15).
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT commentairecommande, MIN(idcommande) AS premiere "
                                                  "FROM commande NATURAL JOIN commande_produit WHERE idproduit IN (") +
                                       list +
                                       QStringLiteral(") AND commande.idclient = ? AND commande.commentairecommande <> '' "
                                                      "GROUP BY commentairecommande ORDER BY premiere;"),
                                   {note.idclient});
        for (; !rs.Eof(); rs.MoveNext()) t += kEntry + QStringLiteral("Commentaire commande : ") + endText(rs, "commentairecommande");
        CloseRs(rs);
    }

    if (optionOn(model, "Contrats")) {
        // Contracts with nothing left are filtered out by the query, so a client whose contracts
        // are used up gets no entry here.
        KorvaneData::RecordSet rs = OpenReq(
            QStringLiteral("SELECT * FROM contrat_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY idcontrat;"),
            {note.idclient});
        for (; !rs.Eof(); rs.MoveNext()) {
            t += kEntry + QStringLiteral("Contrat ") +
                 KorvaneData::GetFormuleName(KorvaneFunctions::CLng(rs.Field(QStringLiteral("idformule")))) + QStringLiteral(" du ") +
                 StrToFormat(rs.Field(QStringLiteral("datedebut")), kDate) + QStringLiteral(" au ") +
                 StrToFormat(rs.Field(QStringLiteral("datefin")), kDate);
            t += remainingLine(rs, "quantitecontrat");
            // The contract itself is shown on any copy, but its comment stays on the
            // manufacturer's. It follows on the next line with no blank line, as part of the same
            // entry.
            if (const QString c = endText(rs, "commentairecontrat"); !c.isEmpty() && fabricant)
                t += CrLf + QStringLiteral("Commentaire : ") + c;
        }
        CloseRs(rs);
    }

    if (optionOn(model, "Echanges")) {
        KorvaneData::RecordSet rs = OpenReq(
            QStringLiteral("SELECT * FROM echange_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY idechange;"),
            {note.idclient});
        for (; !rs.Eof(); rs.MoveNext()) {
            // The exchange is named through echange_compo, whereas the bonus block below prints
            // the raw material's own name.
            t += kEntry + QStringLiteral("Echange ") + endExchangeName(rs.Field(QStringLiteral("idmp"))) + QStringLiteral(" du ") +
                 StrToFormat(rs.Field(QStringLiteral("dateechange")), kDate);
            t += remainingLine(rs, "quantiteechange");
        }
        CloseRs(rs);
    }

    if (optionOn(model, "Bonis")) {
        KorvaneData::RecordSet rs = OpenReq(
            QStringLiteral("SELECT * FROM boni_client WHERE idclient = ? AND quantiterestante > 0 ORDER BY idboni;"), {note.idclient});
        for (; !rs.Eof(); rs.MoveNext()) {
            t += kEntry + QStringLiteral("Boni ") + KorvaneData::GetMPName(KorvaneFunctions::CLng(rs.Field(QStringLiteral("idmp")))) +
                 QStringLiteral(" du ") + StrToFormat(rs.Field(QStringLiteral("dateboni")), kDate);
            t += remainingLine(rs, "quantiteboni");
        }
        CloseRs(rs);
    }

    // These two entries depend on the option and the copy kind alone; an empty name or route still
    // prints its caption.
    if (optionOn(model, "Commercial") && fabricant) t += kEntry + QStringLiteral("Commercial : ") + client.nomcommercial;
    if (optionOn(model, "Itineraire") && fabricant) t += kEntry + QStringLiteral("Itinéraire : ") + client.itineraire;
    return t;
}

void AjouterTexteFinBL(ClsKorvanePrint& job, const QString& templatePath, const KorvaneData::RecordSet& model, const NoteBL& note,
                       const Clients::InfosClient& client, qint32 kind, qint32 position) {
    const QString t = TexteFinBL(model, note, client, kind);
    const QFont font = job.GetFont(KorvaneFunctions::GetINIValue(templatePath, QStringLiteral("Fin"), QStringLiteral("Font"), QString()));
    // The text starts at the left edge and takes the full page width. A table ending at 120 puts
    // its top at 125.
    job.AddText(t, font, 0, KorvaneFunctions::Single(position + 5), job.PageWidth(), 0, 0, true, 0);
}

}  // namespace Documents
