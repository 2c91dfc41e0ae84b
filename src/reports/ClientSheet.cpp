/*
 * Prints a client's accounts from a text template. The head is filled through job variables, then
 * one loop over a small table of account kinds selects the accounts, writes each as a sentence and
 * lists its operations underneath. The variable BOTTOM carries the vertical position from block to
 * block, so it is set again after each block and before the next one is parsed. Layout is kept
 * apart from the entry point, which ends the job only when the layout succeeds.
 */
#include "reports/ClientSheet.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

// Serves twice: as the model whose sections are parsed, and as the settings file that gives the
// positions Top and Height.
const QString kClientSheetTemplate = QStringLiteral("Printer\\ficheclient.dat");
const QString kSheetDay = QStringLiteral("dd/mm/yyyy");

// One kind of account: its table, key, operation table and key.
struct Kind {
    // The column named by key exists in both table and opTable, since an account's operations are
    // fetched with it; opKey is the operation's own number. These names are joined into SQL text,
    // so they must stay constants of the program.
    QString name, table, key, opTable, opKey;
};
// The order here is the order of the blocks on the sheet. A new kind also needs its wording in
// accountText, where whatever is neither contrat nor echange reads as a boni.
const Kind kKinds[] = {
    {QStringLiteral("contrat"), QStringLiteral("contrat_client"), QStringLiteral("idcontrat"), QStringLiteral("contrat_op"),
     QStringLiteral("idopcontrat")},
    {QStringLiteral("echange"), QStringLiteral("echange_client"), QStringLiteral("idechange"), QStringLiteral("echange_op"),
     QStringLiteral("idopechange")},
    {QStringLiteral("boni"), QStringLiteral("boni_client"), QStringLiteral("idboni"), QStringLiteral("boni_op"),
     QStringLiteral("idopboni")},
};

QString sheetText(const KorvaneData::RecordSet& rs, const QString& field) { return ValueText(rs.Field(field)); }
qint32 sheetWhole(const KorvaneData::RecordSet& rs, const QString& field) { return KorvaneFunctions::CLng(rs.Field(field)); }

// Completes a quantity the caller has just written, hence the leading unit. Zero and negative
// remainders both read as finished: 0 gives " kg, stock terminé". The closing text is a parameter
// because a contract may still add its price, while the other kinds stop there.
QString remaining(qint32 reste, const QString& end) {
    return reste > 0 ? QStringLiteral(" kg, reste ") + FormatQuantite(reste) + QStringLiteral(" kg") + end
                     : QStringLiteral(" kg, stock terminé") + end;
}

// Builds the TEXTE variable of one block. A contract has its own columns and a second line for its
// period; the other two kinds share one sentence.
QString accountText(const Kind& kind, const KorvaneData::RecordSet& rs) {
    const qint32 reste = sheetWhole(rs, QStringLiteral("quantiterestante"));
    if (kind.name == QLatin1String("contrat")) {
        const QString no = sheetText(rs, QStringLiteral("nocontrat"));
        const QString prix = KorvaneFunctions::Decimales(sheetText(rs, QStringLiteral("prixcontrat")));
        // The number and the price are optional: an empty number drops its "n°", and an empty
        // price leaves a plain full stop in place of the parenthesis.
        return QStringLiteral("Contrat ") + KorvaneData::GetFormuleName(sheetWhole(rs, QStringLiteral("idformule"))) +
               (no.isEmpty() ? QString() : QStringLiteral(" n° ") + no) + QStringLiteral(" du ") +
               KorvaneFunctions::Format(KorvaneData::StrToDate(rs.Field(QStringLiteral("datecontrat"))).date(), kSheetDay) +
               QStringLiteral("\r\nPériode du ") + StrToFormat(rs.Field(QStringLiteral("datedebut")), kSheetDay) +
               QStringLiteral(" au ") + StrToFormat(rs.Field(QStringLiteral("datefin")), kSheetDay) + QStringLiteral(", ") +
               FormatQuantite(sheetWhole(rs, QStringLiteral("quantitecontrat"))) + remaining(reste, QString()) +
               (prix.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + prix + QStringLiteral(" €/t)."));
    }
    // Exchange and bonus differ only in the opening word and in the names of the date and quantity
    // columns.
    const bool echange = kind.name == QLatin1String("echange");
    return (echange ? QStringLiteral("Echange ") : QStringLiteral("Boni ")) +
           KorvaneData::GetMPName(sheetWhole(rs, QStringLiteral("idmp"))) + QStringLiteral(" du ") +
           StrToFormat(rs.Field(echange ? QStringLiteral("dateechange") : QStringLiteral("dateboni")), kSheetDay) +
           QStringLiteral(", ") +
           FormatQuantite(sheetWhole(rs, echange ? QStringLiteral("quantiteechange") : QStringLiteral("quantiteboni"))) +
           remaining(reste, QStringLiteral("."));
}

// The position of a cell decides its column, so this list and the columns of the Deductions
// section must change together.
QStringList deductionRow(const Kind& kind, const KorvaneData::RecordSet& op) {
    const qint32 idproduit = sheetWhole(op, QStringLiteral("idproduit"));
    // Product number 0 means no order line to look up, so the dash stays.
    QString produit = QStringLiteral("-");
    if (idproduit != 0)
        produit = ValueText(KorvaneData::GetField(QStringLiteral("commande_produit"), QStringLiteral("nomproduit"),
                                                  QStringLiteral("idproduit"), idproduit, QStringLiteral("-")));
    return {QString::number(sheetWhole(op, kind.opKey)), QString::number(idproduit), produit,
            FormatQuantite(sheetWhole(op, QStringLiteral("quantiteop"))),
            StrToFormat(op.Field(QStringLiteral("dateheureop")), QStringLiteral("dd/mm/yyyy Hh:Nn"))};
}

void defineBottom(ClsKorvanePrint& job, double bottom) {
    job.AddVariable(QStringLiteral("BOTTOM"), KorvaneFunctions::CStr(bottom));
}

}  // namespace

bool LayOutFicheClient(ClsKorvanePrint& job, qint32 idclient, const QString& mode, const QString& kind, qint32 account) {
    const Clients::InfosClient client = Clients::GetInfosIDClient(idclient);
    if (client.idclient == 0) return false;
    job.SetOutputFileName(QStringLiteral("client_") + client.noclient + QLatin1Char('_') + client.nomclient);
    job.StartPrinting(QStringLiteral("FicheClient"), kClientSheetTemplate, mode, QString());
    job.NewPage();
    QString model;
    Documents::AjouterInfosModele(job, model);
    const QString crlf = QStringLiteral("\r\n");
    job.AddVariable(QStringLiteral("NOMCLIENT"), client.nomclient);
    job.AddVariable(QStringLiteral("NOCLIENT"), client.noclient);
    job.AddVariable(QStringLiteral("ADRESSE"), client.adresse);
    job.AddVariable(QStringLiteral("NOMCOMMERCIAL"), client.nomcommercial);
    job.AddVariable(QStringLiteral("CODEPOSTAL"), client.codepostal);
    job.AddVariable(QStringLiteral("VILLE"), client.commune);
    // Label and line break travel with the value, so an empty comment leaves neither a lone label
    // nor a blank line in the head. The itinerary below follows the same rule.
    job.AddVariable(QStringLiteral("COMMENTAIRE"),
                    client.commentaire.isEmpty() ? QString() : QStringLiteral("Commentaire : ") + client.commentaire + crlf);
    job.AddVariable(QStringLiteral("ITINERAIRE"),
                    client.itineraire.isEmpty() ? QString() : QStringLiteral("Itinéraire : ") + client.itineraire + crlf);
    job.AddVariable(QStringLiteral("DATE"), KorvaneFunctions::Format(KorvaneFunctions::SysClock().today(), QStringLiteral("dd mmmm yyyy")));

    // Top is where the head goes, Height the step added after each account's text and after each
    // table. Both are read from the Client section, with 0 and 10 when it does not give them.
    const double top = KorvaneFunctions::CDbl(KorvaneFunctions::Decimales(
        KorvaneFunctions::GetINIValue(kClientSheetTemplate, QStringLiteral("Client"), QStringLiteral("Top"), QStringLiteral("0"))));
    const double height = KorvaneFunctions::CDbl(KorvaneFunctions::Decimales(
        KorvaneFunctions::GetINIValue(kClientSheetTemplate, QStringLiteral("Client"), QStringLiteral("Height"), QStringLiteral("10"))));
    double bottom = top;
    // BOTTOM must have a value before the first section is parsed.
    defineBottom(job, bottom);
    job.ParseText(kClientSheetTemplate, QStringLiteral("Client"));

    for (const Kind& k : kKinds) {
        if (!kind.isEmpty() && kind != k.name) continue;
        // A given account is selected by its key alone, without the remaining-quantity condition.
        // With an empty kind the same number is looked up in all three tables, so a caller naming
        // an account should name its kind too.
        KorvaneData::RecordSet accounts =
            account != 0 ? OpenReq(QStringLiteral("SELECT * FROM ") + k.table + QStringLiteral(" WHERE ") + k.key +
                                       QStringLiteral(" = ?;"),
                                   {account})
                         : OpenReq(QStringLiteral("SELECT * FROM ") + k.table +
                                       QStringLiteral(" WHERE idclient = ? AND quantiterestante > 0;"),
                                   {client.idclient});
        for (; !accounts.Eof(); accounts.MoveNext()) {
            job.AddVariable(QStringLiteral("TEXTE"), accountText(k, accounts));
            job.ParseText(kClientSheetTemplate, QStringLiteral("Contrat"));
            // With Top 0 and Height 10, the first text is parsed at 0 and its table at 10; if that
            // table ends at 42, the next account starts at 52.
            bottom += height;
            defineBottom(job, bottom);
            KorvaneData::RecordSet ops = OpenReq(QStringLiteral("SELECT * FROM ") + k.opTable + QStringLiteral(" WHERE ") + k.key +
                                            QStringLiteral(" = ? ORDER BY dateheureop;"),
                                        {sheetWhole(accounts, k.key)});
            // An account without operations starts no table, and the next text follows one Height
            // below this one.
            if (!ops.Eof()) {
                job.ParseTable(kClientSheetTemplate, QStringLiteral("Deductions"));
                job.StartTable();
                for (; !ops.Eof(); ops.MoveNext()) job.AddRow(Documents::Cells(deductionRow(k, ops)), 0);
                // Replaces the running position instead of adding to it, because EndTable gives
                // the place on the page where the table ended.
                bottom = double(job.EndTable(false)) + height;
                defineBottom(job, bottom);
            }
            CloseRs(ops);
        }
        CloseRs(accounts);
    }
    return true;
}

void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) {
    Trap("AppPrint.ImprimerFicheClient", Propagate, {idclient, mode, kind, account}, [&] {
        // The job belongs to the trapped body: an error in the layout destroys it before
        // EndPrinting is reached.
        ClsKorvanePrint job;
        if (!LayOutFicheClient(job, idclient, mode, kind, account)) return KorvaneFunctions::DoBeep();
        job.EndPrinting(0, 0);
    });
}

}  // namespace Reports
