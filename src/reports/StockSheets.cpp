/*
 * Lays out two sheets on a print job: the raw materials with their stock cell by cell, and one
 * composition of a formula. Each layout runs its main query first and returns false on no row
 * before it touches the job; otherwise it starts the job, sets the variables, then places the text
 * and the table of the template. The Imprimer… procedures own the job and are the ones that end
 * it, within a Trap that lets errors through to the caller.
 */
#include "reports/StockSheets.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "stock/StockLedger.h"

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

const QString kStocks = QStringLiteral("Printer\\stocks.dat");
const QString kCompo = QStringLiteral("Printer\\compoformule.dat");
// In these patterns mm is the month, so the minutes are written Nn.
const QString kStockDayTime = QStringLiteral("dd/mm/yyyy Hh:Nn");

}  // namespace

bool LayOutStocks(ClsKorvanePrint& job, const QString& mode) {
    KorvaneData::RecordSet mps = OpenReq(QStringLiteral("SELECT * FROM mp WHERE afficher = '1' ORDER BY nommp;"));
    if (mps.Eof()) {
        CloseRs(mps);
        return false;
    }
    job.SetOutputFileName(QStringLiteral("stocks_") + Documents::FileStamp());
    job.StartPrinting(QStringLiteral("Stocks"), kStocks, mode, QString());
    QString model;
    Documents::AjouterInfosModele(job, model);
    job.AddVariable(QStringLiteral("DATEHEURE"), KorvaneFunctions::Format(KorvaneFunctions::SysClock().now(), QStringLiteral("dd/mm/yyyy hh:nn")));
    job.NewPage();
    job.ParseText(kStocks, QStringLiteral("Infos"));
    job.ParseTable(kStocks, QStringLiteral("Stocks"));
    job.StartTable();
    struct Row {
        qint32 idmp;
        QString nommp;
        qint32 serie;  // 0: none
    };
    // The materials are read into memory before any row is printed, so that the two look-ups below
    // run once for the whole list rather than once per material. Only materials with a stock
    // series go into idmps and series.
    QList<Row> rows;
    QList<qint32> idmps, series;
    for (; !mps.Eof(); mps.MoveNext()) {
        const QVariant serie = mps.Field(QStringLiteral("idstockserie"));
        rows << Row{KorvaneFunctions::CLng(mps.Field(QStringLiteral("idmp"))), ValueText(mps.Field(QStringLiteral("nommp"))),
                    serie.isNull() ? 0 : KorvaneFunctions::CLng(serie)};
        if (serie.isNull()) continue;
        idmps << rows.last().idmp;
        series << rows.last().serie;
    }
    // Every cell's stock now and latest operation, for all the raw materials at once.
    const QHash<qint32, QHash<QString, qint64>> stocks = Stock::StocksQuantiteCellules(idmps);
    // Keyed by stock series, whereas stocks is keyed by raw material and then by cell: the loop
    // below needs both numbers of a row to bring the two together.
    const QHash<qint32, QList<KorvaneData::CelluleDerniereOp>> cells = KorvaneData::GetCellulesDernieresOps(series);
    for (const Row& r : rows) {
        // A material without a series still gets one row, with its name and three empty cells.
        if (r.serie == 0) {
            job.AddRow(Documents::Cells({r.nommp, QString(), QString(), QString()}), 0);
            continue;
        }
        // One row per cell: a series with two cells prints the material's name twice. A series
        // absent from the result gives an empty list and so no row, and a cell absent from stocks
        // shows 0, the default of value().
        for (const KorvaneData::CelluleDerniereOp& c : cells.value(r.serie))
            job.AddRow(Documents::Cells({r.nommp, QString::number(stocks.value(r.idmp).value(c.nocellule)), c.nocellule,
                              KorvaneData::StrToFormat(c.derniere, kStockDayTime)}),
                       0);
    }
    CloseRs(mps);
    job.EndTable(false);
    return true;
}

void ImprimerStocks(const QString& mode) {
    Trap("AppPrint.ImprimerStocks", Propagate, {mode}, [&] {
        ClsKorvanePrint job;
        // Leaves the block before EndPrinting, as a job that was never started has nothing to end.
        if (!LayOutStocks(job, mode)) return KorvaneFunctions::DoBeep();
        job.EndPrinting(0, 0);
    });
}

bool LayOutCompoFormule(ClsKorvanePrint& job, qint32 idformulecompo, const QString& mode) {
    // NATURAL JOIN pairs the tables on every column name they share, so a column of the same name
    // added to both would change which rows match.
    KorvaneData::RecordSet compo = OpenReq(QStringLiteral("SELECT * FROM formule NATURAL JOIN formule_compo WHERE idformulecompo = ?;"),
                                  {idformulecompo});
    if (compo.Eof()) {
        CloseRs(compo);
        return false;
    }
    job.SetOutputFileName(QStringLiteral("compoformule_") + ValueText(compo.Field(QStringLiteral("nomformule"))));
    job.StartPrinting(QStringLiteral("CompoFormule"), kCompo, mode, QString());
    job.NewPage();
    QString model;
    Documents::AjouterInfosModele(job, model);
    job.AddVariable(QStringLiteral("NOFORMULE"), QString::number(KorvaneFunctions::CLng(compo.Field(QStringLiteral("idformule")))));
    job.AddVariable(QStringLiteral("NOMFORMULE"), ValueText(compo.Field(QStringLiteral("nomformule"))));
    job.AddVariable(QStringLiteral("NOCOMPO"), QString::number(idformulecompo));
    job.AddVariable(QStringLiteral("DATECOMPO"), KorvaneData::StrToFormat(compo.Field(QStringLiteral("dateheureformule")), kStockDayTime));
    job.ParseText(kCompo, QStringLiteral("Infos"));

    KorvaneData::RecordSet lines =
        OpenReq(QStringLiteral("SELECT * FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp;"), {idformulecompo});
    // A composition without lines still counts as laid out: the sheet keeps its heading, has no
    // table, and the result is true.
    if (!lines.Eof()) {
        job.ParseTable(kCompo, QStringLiteral("Composants"));
        job.StartTable();
        for (; !lines.Eof(); lines.MoveNext()) {
            // A raw material given in kilograms has no percentage.
            QString percent = KorvaneFunctions::CStr(lines.Field(QStringLiteral("pourcentmp")).toDouble());
            if (percent == QLatin1String("0")) percent.clear();
            job.AddRow(Documents::Cells({percent, KorvaneData::GetMPName(KorvaneFunctions::CLng(lines.Field(QStringLiteral("idmp"))))}), 0);
        }
        job.EndTable(false);
    }
    CloseRs(lines);
    CloseRs(compo);
    return true;
}

void ImprimerCompoFormule(qint32 idformulecompo, const QString& mode) {
    Trap("AppPrint.ImprimerCompoFormule", Propagate, {idformulecompo, mode}, [&] {
        ClsKorvanePrint job;
        if (!LayOutCompoFormule(job, idformulecompo, mode)) return KorvaneFunctions::DoBeep();
        job.EndPrinting(0, 0);
    });
}

}  // namespace Reports
