/*
 * Lists order lines with the kilograms each took of a chosen set of raw materials, once through
 * its own composition and once through exchange draws. The print function runs the layout inside
 * an error trap and ends the job only when the layout returns true. The layout first reads the raw
 * materials of the exchange cereal, then opens the caller's query, and starts the job only once
 * that query has given a line. Two helpers measure each line; the results fill its row and feed
 * three running sums that make up the closing row.
 */
#include "reports/ExchangeList.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "manufacturing/OrderLineComposition.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

const QString kExchangeListTemplate = QStringLiteral("Printer\\listeechanges.dat");

QString quantityOrEmpty(qint64 kg) { return kg == 0 ? QString() : FormatQuantite(kg); }

// What the line's exchange draws took from accounts on those raw materials.
qint64 exchangeQuantity(qint32 idproduit, const QList<qint32>& mps) {
    // With no raw material the IN list would have no marks, so zero is returned without running a
    // query.
    if (mps.isEmpty()) return 0;
    QStringList marks;
    QVariantList params;
    for (qint32 idmp : mps) {
        marks << QStringLiteral("?");
        params << idmp;
    }
    // The product is bound last because its mark comes after those of the IN list: two raw
    // materials make three bound values.
    params << idproduit;
    return KorvaneFunctions::CLng(KorvaneData::GetSum(
        QStringLiteral("SELECT SUM(quantiteop) FROM echange_op NATURAL JOIN echange_client WHERE echange_client.idmp IN (") +
            marks.join(QStringLiteral(", ")) + QStringLiteral(") AND echange_op.idproduit = ?;"),
        params));
}

qint64 rawMaterialQuantity(qint32 idproduit, const QList<qint32>& mps) {
    // An empty list would mean every raw material.
    if (mps.isEmpty()) return 0;
    qint64 kg = 0;
    // Each quantity is made a whole number before it is added, so fractions of a kilogram are not
    // carried from one raw material to the next.
    for (const auto& [idmp, q] : Manufacturing::GetQuantitesMPProduit(idproduit, mps)) kg += KorvaneFunctions::CLng(q);
    return kg;
}

}  // namespace

bool LayOutListeEchanges(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list, bool avecCereale, qint32 idechangemp) {
    // Stays empty when no cereal is asked for or when its composition gives no row. Both
    // quantities are then zero for every line, and the table holds the totals row alone.
    QList<qint32> mps;
    if (avecCereale) {
        KorvaneData::RecordSet compo = OpenReq(QStringLiteral("SELECT idmp FROM echange_compo WHERE idechangemp = ?;"), {idechangemp});
        for (; !compo.Eof(); compo.MoveNext())
            if (!compo.Field(0).isNull()) mps << KorvaneFunctions::CLng(compo.Field(0));
        CloseRs(compo);
    }
    // The loop reads idproduit, idcommande, quantitepesee, quantitecommandee, datesouhaitee and
    // nomproduit by name, so the caller's query has to return them.
    KorvaneData::RecordSet lines = OpenReq(list.sql, list.params);
    if (lines.Eof()) {
        CloseRs(lines);
        return false;
    }
    job.SetOutputFileName(QStringLiteral("listeechanges_") + Documents::FileStamp());
    job.StartPrinting(QStringLiteral("ListeProduits"), kExchangeListTemplate, list.mode, QString());
    job.NewPage();
    QString model;
    Documents::AjouterInfosModele(job, model);
    job.AddVariable(QStringLiteral("TITRE"), list.title);
    job.ParseText(kExchangeListTemplate, QStringLiteral("Infos"));
    job.ParseTable(kExchangeListTemplate, QStringLiteral("Liste"));
    job.StartTable();
    qint64 sumLine = 0, sumMp = 0, sumExchange = 0;
    for (; !lines.Eof(); lines.MoveNext()) {
        const qint32 idproduit = KorvaneFunctions::CLng(lines.Field(QStringLiteral("idproduit")));
        const qint32 idclient = KorvaneFunctions::CLng(KorvaneData::GetField(QStringLiteral("commande"), QStringLiteral("idclient"),
                                                                   QStringLiteral("idcommande"),
                                                                   KorvaneFunctions::CLng(lines.Field(QStringLiteral("idcommande"))), 0));
        const Clients::InfosClient client = Clients::GetInfosIDClient(idclient);
        const qint64 exchange = exchangeQuantity(idproduit, mps);
        const qint64 mp = rawMaterialQuantity(idproduit, mps);
        // One non-zero quantity is enough to keep the line. Skipping before the sums also keeps
        // the dropped line's own quantity out of the first total.
        if (exchange == 0 && mp == 0) continue;
        const qint32 pesee = KorvaneFunctions::CLng(lines.Field(QStringLiteral("quantitepesee")));
        // The weighed quantity replaces the ordered one as soon as it is not zero: 5000 ordered
        // and 4980 weighed counts 4980, but 0 weighed counts 5000.
        const qint32 quantity = pesee != 0 ? pesee : KorvaneFunctions::CLng(lines.Field(QStringLiteral("quantitecommandee")));
        sumLine += quantity;
        sumMp += mp;
        sumExchange += exchange;
        // A wished date ending in "0000" is shown without an hour: "202403150000" prints the day
        // alone, "202403151400" the day and its hour.
        const QString wished = KorvaneFunctions::CStr(lines.Field(QStringLiteral("datesouhaitee")));
        job.AddRow(Documents::Cells({QString::number(idproduit),
                          KorvaneData::StrToFormat(wished, wished.right(4) == QLatin1String("0000")
                                                               ? QStringLiteral("dd/mm/yyyy")
                                                               : QStringLiteral("dd/mm/yyyy Hh\"h\"")),
                          client.nomclient + QStringLiteral(", ") + client.commune + QStringLiteral(" [") + client.noclient +
                              QLatin1Char(']'),
                          KorvaneData::GetProduitName(ValueText(lines.Field(QStringLiteral("nomproduit"))), idproduit, true, true),
                          FormatQuantite(quantity), quantityOrEmpty(mp), quantityOrEmpty(exchange)}),
                   0);
    }
    // Four empty cells bring the sums under the last three columns. Sums of zero are written out
    // here, whereas the rows leave such cells blank.
    job.AddRow(Documents::Cells({QString(), QString(), QString(), QString(), FormatQuantite(sumLine), FormatQuantite(sumMp),
                      FormatQuantite(sumExchange)}),
               0);
    job.EndTable(false);
    CloseRs(lines);
    return true;
}

void ImprimerListeEchanges(const KorvaneMain::ListPrintJob& list, bool avecCereale, qint32 idechangemp) {
    Trap("AppPrint.ImprimerListeEchanges", Propagate, {list.mode, list.title, list.sql, avecCereale, idechangemp}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeEchanges(job, list, avecCereale, idechangemp)) job.EndPrinting(0, 0);
    });
}

QString ExchangeLinesQuery(const QList<qint32>& idproduits) {
    QStringList ids;
    for (qint32 id : idproduits) ids << QString::number(id);
    // An empty list becomes IN (NULL), which is still valid SQL and matches no row.
    return QStringLiteral("SELECT * FROM commande_produit cp LEFT JOIN commande ON cp.idcommande = commande.idcommande "
                          "WHERE cp.idproduit IN (") +
           (ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QStringLiteral(", "))) + QStringLiteral(") ORDER BY cp.idproduit;");
}

}  // namespace Reports
