/*
 * Lays out the manufacturing sheet of one batch and sends it to the print job.
 * LayOutBonFabrication reads the batch, picks one of three templates and places, from top to
 * bottom, the variables, the clients, the formulas table, the raw materials table and a closing
 * text. The helpers share the job and the template path through Sheet, and each table's bottom
 * position decides where the following block goes. ImprimerBonFabrication wraps the layout with
 * the end of printing, and InstallManufacturingSheet registers it as a command.
 */
#include "documents/ManufacturingSheet.h"

#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/KvError.h"
#include "base/SettingsFiles.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

#include <cmath>

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

namespace {
using KorvaneFunctions::CrLf;

QVariantList sheetCells(const QStringList& texts) { return QVariantList(texts.begin(), texts.end()); }

// Colour of a weighed row outside its tolerance; the other rows use 0.
constexpr qint32 kRed = 255;

// Holds the job by reference, so it must not outlive the job it was built with.
struct Sheet {
    ClsKorvanePrint& job;
    QString file;

    // A key absent from the template gives an empty string, which the callers pass on as it is.
    QString ini(const char* section, const char* key) const {
        return GetINIValue(file, QString::fromLatin1(section), QString::fromLatin1(key), QString());
    }
    void place(const QString& text, const PrintCoords& at, const QString& font) {
        job.AddText(text, job.GetFont(font), at.x, at.y, 0, 0, 0, true, 0);
    }
};

// The per-client lines; gives the instructions of the last order line read.
QString printClients(Sheet& sheet, qint32 idfab) {
    QString instructions;
    // NATURAL LEFT JOIN matches on every column name the two tables share, so a new column with a
    // common name would change which rows join. The lines are found by product: every order line
    // for a product linked to the batch appears.
    KorvaneData::RecordSet lines = OpenReq(
        QStringLiteral("SELECT commande.idclient, commande_produit.quantitecommandee, commande_produit.quantitesac, "
                       "commande.consignesfab FROM commande_produit NATURAL LEFT JOIN commande WHERE idproduit IN "
                       "(SELECT DISTINCT idproduit FROM commande_fab WHERE idfab = ?);"),
        {idfab});
    if (!lines.Eof()) {
        PrintCoords name = sheet.job.GetCoord(sheet.ini("Client", "Coord1"));
        PrintCoords town = sheet.job.GetCoord(sheet.ini("Client", "Coord2"));
        const QString nameFont = sheet.ini("Client", "Font1");
        const QString townFont = sheet.ini("Client", "Font2");
        // Not a number: the sheet fails rather than stacking the clients.
        const KorvaneFunctions::Single height = KorvaneFunctions::CSng(sheet.ini("Client", "Height"));
        // The ordered quantity is shown only when there are several lines to tell apart; the bag
        // size below appears whenever it is not zero.
        const bool several = lines.RecordCount() > 1;
        for (; !lines.Eof(); lines.MoveNext()) {
            const Clients::InfosClient client =
                Clients::GetInfosIDClient(KorvaneFunctions::CLng(lines.Field(QStringLiteral("idclient"))));
            sheet.place(client.nomclient, name, nameFont);
            QString townLine = client.codepostal + QLatin1Char(' ') + client.commune;
            if (several)
                townLine += QStringLiteral(" (") +
                            Manufacturing::FormatQuantite(KorvaneFunctions::CLng(lines.Field(QStringLiteral("quantitecommandee")))) +
                            QStringLiteral(" kg)");
            if (const qint32 sac = KorvaneFunctions::CLng(lines.Field(QStringLiteral("quantitesac"))); sac != 0)
                townLine += QStringLiteral(" (par ") + Manufacturing::FormatQuantite(sac) + QStringLiteral(" kg)");
            sheet.place(townLine, town, townFont);
            // Name and town move down together by the template's height, so each client keeps the
            // same gap between its two texts.
            name.y += height;
            town.y += height;
            if (!client.consignesfab.isEmpty()) instructions = CrLf + client.consignesfab;
            if (const QString own = ValueText(lines.Field(QStringLiteral("consignesfab"))); !own.isEmpty())
                instructions = CrLf + own;
        }
    }
    CloseRs(lines);
    return instructions;
}

// The formulas table; gives the position below it.
KorvaneFunctions::Single printFormulas(Sheet& sheet, qint32 idfab, qint32 quantite) {
    sheet.job.ParseTable(sheet.file, QStringLiteral("Formules"));
    sheet.job.StartTable();
    KorvaneData::RecordSet formulas = OpenReq(QStringLiteral("SELECT * FROM fab_formule NATURAL LEFT JOIN formule_compo "
                                                    "WHERE idfab = ? ORDER BY idfabformule;"),
                                     {idfab});
    // A batch with no recorded formula gets one row that stands for the whole quantity at 100
    // percent.
    if (formulas.Eof())
        sheet.job.AddRow({QStringLiteral("Formule personnalisée"), QStringLiteral("100"), QString::number(quantite)}, 0);
    for (; !formulas.Eof(); formulas.MoveNext()) {
        const QVariant pourcent = formulas.Field(QStringLiteral("pourcentformule"));
        // The share becomes a whole percent (a byte) before it is applied.
        const double whole = KorvaneFunctions::Round(pourcent.toDouble());
        // Raises the overflow error for a share that does not fit a byte, before any row is added
        // for it.
        if (whole < 0 || whole > 255) KorvaneFunctions::Raise(6, QStringLiteral("Dépassement de capacité"));
        // The percent column shows the share unrounded while the quantity uses the whole percent:
        // 33.4 on 2500 prints 33.4 and 33 * 2500 / 100 = 825.
        sheet.job.AddRow({KorvaneData::GetFormuleName(KorvaneFunctions::CLng(formulas.Field(QStringLiteral("idformule")))),
                          KorvaneFunctions::CStr(KorvaneFunctions::CSng(pourcent.toDouble())), KorvaneFunctions::CStr(whole * quantite / 100)},
                         0);
    }
    const KorvaneFunctions::Single bottom = sheet.job.EndTable(false);
    CloseRs(formulas);
    return bottom;
}

// Builds one row whose shape must match the columns of the chosen template: four cells for the
// plain sheet, five with the running total, six for the weighed one, where the name comes before
// the planned quantity. total carries over from row to row and changes only in the running-total
// form; colour is set afresh each time.
QStringList rawMaterialRow(const KorvaneData::RecordSet& rs, bool pesee, bool cumul, qint64& total, qint32& colour) {
    QString pourcent = KorvaneFunctions::CStr(rs.Field(QStringLiteral("pourcentmp")).toDouble());
    // A zero share is printed as a blank cell.
    if (pourcent == QLatin1String("0")) pourcent.clear();
    const QString nocellule = ValueText(rs.Field(QStringLiteral("nocellule")));
    const QString cell = nocellule == QLatin1String("$") ? QStringLiteral("[sacs]") : nocellule;
    const QString name = KorvaneData::GetMPName(KorvaneFunctions::CLng(rs.Field(QStringLiteral("idmp"))));
    const QVariant planned = rs.Field(QStringLiteral("quantitefabmp"));
    const QString plannedText = ValueText(planned);
    colour = 0;
    if (!pesee) {
        if (!cumul) return {pourcent, plannedText, name, cell};
        // Added before the row is returned, so the total includes its own row: planned 400 then
        // 350 prints 400 then 750.
        total += KorvaneFunctions::CLng(planned);
        return {pourcent, plannedText, name, cell, QString::number(total)};
    }
    const QVariant weighed = rs.Field(QStringLiteral("quantitepesee"));
    // Not weighed yet: dashes replace the weight and the deviation, and no tolerance is checked,
    // so the row stays in colour 0.
    if (weighed.isNull()) return {pourcent, name, plannedText, QStringLiteral("-"), QStringLiteral("-"), cell};
    const qint32 p = KorvaneFunctions::CLng(planned);
    const qint32 w = KorvaneFunctions::CLng(weighed);
    const Manufacturing::Tolerance band = Manufacturing::GetTolerance(p);
    // The limits themselves are accepted. With 1000 planned, inf 20 and sup 30, weights from 980
    // to 1030 keep colour 0.
    if (w < p - band.inf || w > p + band.sup) colour = kRed;
    // Reached only when a weight exists; a planned quantity of 0 raises error 11 instead of giving
    // an infinite or undefined deviation.
    if (p == 0) KorvaneFunctions::Raise(11, QStringLiteral("Division par zéro"));
    // Zero goes through the same format as the deviation, so the comparison holds whatever decimal
    // sign Format writes.
    const QString zero = KorvaneFunctions::Format(0.0, QStringLiteral("0.0"));
    // The deviation is a percentage of the planned quantity, without its sign: 1000 planned and
    // 985 weighed gives 1.5. A small gap can round to zero and show as a dash, as with 5000 and
    // 5002 (0.04).
    QString deviation = KorvaneFunctions::Format(KorvaneFunctions::Round(std::abs(double(p - w)) / p * 100, 1), QStringLiteral("0.0"));
    if (deviation == zero) deviation = QStringLiteral("-");
    return {pourcent, name, plannedText, ValueText(weighed), deviation, cell};
}

// The texts of the batch's cahiers des charges, with the warning of a "BNR" one.
QString specificationsText(const QString& list) {
    QString text;
    // Both forms of "no specification" stop here; an empty list would make "IN ()", which is not
    // valid in standard SQL.
    if (list == QLatin1String("NULL") || list.isEmpty()) return text;
    // The list is made of identifiers read from the database as numbers.
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM cdc WHERE idcdc IN (") + list + QStringLiteral(");"));
    for (; !rs.Eof(); rs.MoveNext()) {
        if (const QString t = ValueText(rs.Field(QStringLiteral("textecdc"))); !t.isEmpty()) text += CrLf + t;
        // Tested on the title apart from the text, so the warning is printed even when the text is
        // empty.
        if (ValueText(rs.Field(QStringLiteral("titrecdc"))) == QLatin1String("BNR"))
            text += CrLf + QStringLiteral("     ATTENTION FABRIQUER UN LOT PRECEDENT SANS UREE") + CrLf +
                    QStringLiteral("     ET BALAYAGE OBLIGATOIRE AVANT FABRICATION BNR");
    }
    CloseRs(rs);
    return text;
}

}  // namespace

// The remainder by 50 on two digits: batch 1234 gives "34", 1203 gives "03" and 1250 gives "00".
// Codes repeat every 50 batches, so one does not identify a batch by itself.
QString CodeFormule(qint32 idfab) { return QStringLiteral("%1").arg(idfab % 50, 2, 10, QLatin1Char('0')); }

// Returns false, with the job untouched, when the batch does not exist. On true the pages are laid
// out but printing is still open: the caller has to call EndPrinting.
bool LayOutBonFabrication(ClsKorvanePrint& job, qint32 idfab, const QString& mode, bool pesee) {
    KorvaneData::RecordSet fab = OpenReq(QStringLiteral("SELECT * FROM fab WHERE idfab = ?;"), {idfab});
    if (fab.Eof()) {
        CloseRs(fab);
        return false;
    }
    // The weighed sheet has priority: with pesee set, the option is not even read and the running
    // total stays off.
    const bool cumul = !pesee && KorvaneData::GetBaseOption(QStringLiteral("BonFabricationAvecCumul"), QStringLiteral("0")) ==
                                     QLatin1String("1");
    Sheet sheet{job, pesee   ? QStringLiteral("Printer\\bonfabpesee.dat")
                     : cumul ? QStringLiteral("Printer\\bonfabcumul.dat")
                             : QStringLiteral("Printer\\bonfab.dat")};
    const qint32 quantite = KorvaneFunctions::CLng(fab.Field(QStringLiteral("quantitefab")));

    job.SetOutputFileName(QStringLiteral("bonfab_") + QString::number(idfab));
    job.StartPrinting(QStringLiteral("BonFabrication"), sheet.file, mode, QString());
    job.NewPage();
    QString model;
    AjouterInfosModele(job, model);

    // The variables are added before ParseText handles "Infos", so their values are known when
    // that section is laid out.
    job.AddVariable(QStringLiteral("CODEFORMULE"), CodeFormule(idfab));
    job.AddVariable(QStringLiteral("NOFAB"), QString::number(idfab));
    job.AddVariable(QStringLiteral("NOMTECHNICIEN"), ValueText(fab.Field(QStringLiteral("nomtechnicien"))));
    job.AddVariable(QStringLiteral("SILOATTENTE"), ValueText(fab.Field(QStringLiteral("siloattente"))));
    job.AddVariable(QStringLiteral("QUANTITE"), QString::number(quantite));
    job.ParseText(sheet.file, QStringLiteral("Infos"));

    const QString cdc = Manufacturing::GetFabricationCDC(idfab);

    // The template's date format writes its quotes as "§".
    const QString format = sheet.ini("DateHeure", "Format").replace(QChar(0x00A7), QLatin1Char('"'));
    sheet.place(KorvaneFunctions::Format(KorvaneData::StrToDate(fab.Field(QStringLiteral("dateheurefab"))), format),
                job.GetCoord(sheet.ini("DateHeure", "Coord")), sheet.ini("DateHeure", "Font"));

    // Printed with the clients but returned for later, since the instructions belong in the
    // closing text under the last table.
    const QString instructions = printClients(sheet, idfab);

    KorvaneFunctions::Single bottom = printFormulas(sheet, idfab, quantite);
    // Set before "Composants" is parsed, so that section can be placed from the end of the
    // formulas table; a bottom of 120 gives 125.
    job.AddVariable(QStringLiteral("FORMULES.BOTTOM"), KorvaneFunctions::CStr(KorvaneFunctions::Single(bottom + 5)));

    KorvaneData::RecordSet mps = OpenReq(QStringLiteral("SELECT * FROM fab_mp WHERE idfab = ? ORDER BY idfabmp;"), {idfab});
    // With no raw material there is no second table, and bottom keeps the end of the formulas
    // table for the closing text.
    if (!mps.Eof()) {
        job.ParseTable(sheet.file, QStringLiteral("Composants"));
        job.StartTable();
        qint64 total = 0;
        for (; !mps.Eof(); mps.MoveNext()) {
            qint32 colour = 0;
            const QStringList row = rawMaterialRow(mps, pesee, cumul, total, colour);
            job.AddRow(sheetCells(row), colour);
        }
        bottom = job.EndTable(false);
    }
    CloseRs(mps);

    QString closing = specificationsText(cdc);
    if (!instructions.isEmpty()) closing += CrLf + instructions;
    // Specifications come first, then the instructions. Each part starts with a line break, which
    // leaves the first line blank between the table's bottom and the text.
    if (!closing.isEmpty()) job.AddText(closing, job.GetFont(sheet.ini("Fin", "Font")), 0, bottom, 0, 0, 0, true, 0);
    CloseRs(fab);
    return true;
}

// An unknown batch only beeps, and EndPrinting is skipped because nothing was started. Other
// errors go on to the caller through Trap.
void ImprimerBonFabrication(qint32 idfab, const QString& mode, bool pesee) {
    Trap("AppPrint.ImprimerBonFabrication", Propagate, {idfab, mode}, [&] {
        ClsKorvanePrint job;
        if (!LayOutBonFabrication(job, idfab, mode, pesee)) {
            KorvaneFunctions::DoBeep();
            return;
        }
        job.EndPrinting(0, 0);
    });
}

// Callers reach the sheet through the command registry, so this has to run before the command is
// first used.
void InstallManufacturingSheet() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ImprimerBonFabrication,
                             [](qint32 idfab, const QString& mode, bool pesee) { ImprimerBonFabrication(idfab, mode, pesee); });
}

}  // namespace Documents
