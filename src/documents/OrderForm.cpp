/*
 * Builds the paper order form of one order line from the database and hands it to the printer. The
 * layout function reads the line with its order, starts the job, and defines the text variables
 * before the template section that prints them is parsed. The formula table comes next, and its
 * bottom edge becomes a variable before the raw material table is parsed, so the steps have to
 * stay in this order. Positions, fonts and the date format are read from the same template the job
 * is started with. The print function runs the layout under an error trap and ends the job.
 */
#include "documents/OrderForm.h"

#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "clients/ClientRecord.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

namespace {
using KorvaneFunctions::CrLf;

const QString kOrderFormTemplate = QStringLiteral("Printer\\boncommande.dat");

QString ini(const char* section, const char* key) {
    return GetINIValue(kOrderFormTemplate, QString::fromLatin1(section), QString::fromLatin1(key), QString());
}

// Free text at a template position, as every computed text of the form is placed.
void placeText(ClsKorvanePrint& job, const QString& text, const char* section, const char* coordKey, const char* fontKey) {
    // Position and font are two keys of the same section, so one section can hold several texts,
    // as "Client" does with Coord1/Font1 and Coord2/Font2.
    const PrintCoords c = job.GetCoord(ini(section, coordKey));
    job.AddText(text, job.GetFont(ini(section, fontKey)), c.x, c.y, 0, 0, 0, true, 0);
}

// The list "NULL" stands for a client without terms sheets and gives an empty result. Otherwise
// every non-empty text is put after a line break, the first one too: texts A and B come out as
// break, A, break, B.
QString clientRequirements(qint32 idclient) {
    const QString list = Clients::GetClientCDC(idclient);
    if (list == QLatin1String("NULL")) return {};
    // The list is made of the client's own identifiers, read as numbers.
    QString text;
    // The list is joined into the statement because one bound parameter stands for one value, not
    // for several.
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM cdc WHERE idcdc IN (") + list + QStringLiteral(");"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString t = ValueText(rs.Field(QStringLiteral("textecdc")));
        if (!t.isEmpty()) text += CrLf + t;
    }
    CloseRs(rs);
    return text;
}

}  // namespace

bool LayOutBonCommande(ClsKorvanePrint& job, qint32 idproduit, const QString& mode) {
    // The left join keeps an order line whose order is not found; the order's columns are then
    // NULL.
    KorvaneData::RecordSet line = OpenReq(
        QStringLiteral("SELECT * FROM commande_produit NATURAL LEFT JOIN commande WHERE idproduit = ?;"), {idproduit});
    if (line.Eof()) {
        CloseRs(line);
        return false;
    }
    const qint32 quantite = KorvaneFunctions::CLng(line.Field(QStringLiteral("quantitecommandee")));
    const qint32 quantiteSac = KorvaneFunctions::CLng(line.Field(QStringLiteral("quantitesac")));
    const Clients::InfosClient client =
        Clients::GetInfosIDClient(KorvaneFunctions::CLng(line.Field(QStringLiteral("idclient"))));

    job.SetOutputFileName(QStringLiteral("boncommande_") + QString::number(idproduit));
    job.StartPrinting(QStringLiteral("BonCommande"), kOrderFormTemplate, mode, QString());
    job.NewPage();
    // The name is left empty on purpose, which makes AjouterInfosModele take the site's default
    // model.
    QString model;
    AjouterInfosModele(job, model);

    job.AddVariable(QStringLiteral("NOPRODUIT"), QString::number(idproduit));
    job.AddVariable(QStringLiteral("NOMPRODUIT"),
                    KorvaneData::GetProduitName(ValueText(line.Field(QStringLiteral("nomproduit"))), idproduit, true, true));
    job.AddVariable(QStringLiteral("NOMTECHNICIEN"), QString());
    job.AddVariable(QStringLiteral("SILOATTENTE"), QString());
    // With 3000 kg ordered in bags of 25 the variable holds "3000 kg" and, on a second line, the
    // bag weight in brackets; a bag weight of 0 leaves the first line alone.
    QString quantiteText = QString::number(quantite) + QStringLiteral(" kg");
    if (quantiteSac != 0)
        quantiteText += CrLf + QStringLiteral(" (par ") + Manufacturing::FormatQuantite(quantiteSac) + QStringLiteral(" kg)");
    job.AddVariable(QStringLiteral("QUANTITE"), quantiteText);
    job.AddVariable(QStringLiteral("CDC"), clientRequirements(client.idclient));

    job.ParseText(kOrderFormTemplate, QStringLiteral("Infos"));

    // The template's date format writes its quotes as "§".
    const QString format = ini("DateHeure", "Format").replace(QChar(0x00A7), QLatin1Char('"'));
    placeText(job, KorvaneFunctions::Format(KorvaneData::StrToDate(line.Field(QStringLiteral("datesouhaitee"))), format), "DateHeure",
              "Coord", "Font");
    placeText(job, client.nomclient, "Client", "Coord1", "Font1");
    placeText(job, client.codepostal + QLatin1Char(' ') + client.commune, "Client", "Coord2", "Font2");

    job.ParseTable(kOrderFormTemplate, QStringLiteral("Formules"));
    job.StartTable();
    KorvaneData::RecordSet formulas = OpenReq(QStringLiteral("SELECT * FROM commande_formule NATURAL LEFT JOIN formule_compo "
                                                    "WHERE idproduit = ? ORDER BY idcommandeformule;"),
                                     {idproduit});
    // A line without formulas still gets one row, standing for 100 percent and the whole quantity,
    // so the table is not left empty.
    if (formulas.Eof()) {
        job.AddRow({QStringLiteral("Formule personnalisée"), QStringLiteral("100"), QString::number(quantite)}, 0);
    }
    for (; !formulas.Eof(); formulas.MoveNext()) {
        // The share is a single-precision number, the kilograms round half to even.
        const KorvaneFunctions::Single pourcent = KorvaneFunctions::CSng(formulas.Field(QStringLiteral("pourcentformule")).toDouble());
        // A share of 12.5 on 2500 kg is 312.5 and prints as 312; on 2508 kg it is 313.5 and prints
        // as 314.
        job.AddRow({KorvaneData::GetFormuleName(KorvaneFunctions::CLng(formulas.Field(QStringLiteral("idformule")))),
                    KorvaneFunctions::CStr(pourcent), KorvaneFunctions::CStr(KorvaneFunctions::CLng(double(pourcent) * quantite / 100))},
                   0);
    }
    // The table's height depends on its number of rows, so its bottom is known only here. It is
    // published 5 units lower as FORMULES.BOTTOM, ahead of the parsing of "Composants".
    const KorvaneFunctions::Single bottom = job.EndTable(false);
    CloseRs(formulas);
    job.AddVariable(QStringLiteral("FORMULES.BOTTOM"), KorvaneFunctions::CStr(KorvaneFunctions::Single(bottom + 5)));

    KorvaneData::RecordSet mps =
        OpenReq(QStringLiteral("SELECT * FROM commande_mp WHERE idproduit = ? ORDER BY idcommandemp;"), {idproduit});
    // Without added raw materials the section is not even parsed, so no empty table is started.
    if (!mps.Eof()) {
        job.ParseTable(kOrderFormTemplate, QStringLiteral("Composants"));
        job.StartTable();
        for (; !mps.Eof(); mps.MoveNext()) {
            // A share of zero, or a NULL one, which converts to 0, is shown as an empty cell; the
            // quantity beside it is printed either way.
            const QString pourcent = KorvaneFunctions::CStr(mps.Field(QStringLiteral("pourcentmp")).toDouble());
            job.AddRow({pourcent == QLatin1String("0") ? QString() : pourcent,
                        KorvaneFunctions::CStr(KorvaneFunctions::CLng(mps.Field(QStringLiteral("quantitecommandemp")))),
                        KorvaneData::GetMPName(KorvaneFunctions::CLng(mps.Field(QStringLiteral("idmp"))))},
                       0);
        }
        job.EndTable(false);
    }
    CloseRs(mps);
    CloseRs(line);
    return true;
}

void ImprimerBonCommande(qint32 idproduit, const QString& mode) {
    Trap("AppPrint.ImprimerBonCommande", Propagate, {idproduit, mode}, [&] {
        // The job lives inside the trapped body: a failure in the layout leaves the body before
        // EndPrinting is reached.
        ClsKorvanePrint job;
        if (!LayOutBonCommande(job, idproduit, mode)) {
            KorvaneFunctions::DoBeep();
            return;
        }
        job.EndPrinting(0, 0);
    });
}

void OrderFormHandOver::ImprimerBonCommande(qint32 idproduit, const QString& mode) {
    // The namespace has to be written out: inside the class the bare name finds this method first,
    // which would then call itself without end.
    Documents::ImprimerBonCommande(idproduit, mode);
}

}  // namespace Documents
