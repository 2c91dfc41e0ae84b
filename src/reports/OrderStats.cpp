/*
 * Lays out six months of ordered quantities by sales representative, either as one summary row
 * each or as pages with a row per client and product. The representatives are opened first, and
 * nothing is started without one. The six months are kept as "yyyymm" texts, against which each
 * wished date is matched to find its column. The summary uses a single table opened before the
 * loop and closed after it; in the detailed form each representative with lines gets its own
 * table, which the loop closes after adding the subtotal. Both forms add to the same monthly
 * totals, held in kilograms until they are printed.
 */
#include "reports/OrderStats.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/OrderLineComposition.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"
#include "base/Status.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <optional>
#include <limits>

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

const QString kOrderStatsTemplate = QStringLiteral("Printer\\statscommandes.dat");
// Sizes the sums and the row cells, and also sets how many COL variables are given to the
// template, COL1 to COL6.
constexpr int kMonths = 6;
using Months = std::array<qint64, kMonths>;

// The 32-bit counters the statistics have always kept: beyond them, an overflow.
void add(qint64& counter, qint64 value) {
    counter += value;
    // The counter is 64 bits wide, so the sum is exact when it is tested: 2147483647 plus 1 is
    // seen as too large instead of wrapping to a negative number.
    if (counter > std::numeric_limits<qint32>::max() || counter < std::numeric_limits<qint32>::min())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
}

// The column a wished date counts in (its "yyyymm" against the six months), or -1.
int column(const QStringList& months, const QVariant& datesouhaitee) {
    // "202403151400" is cut to "202403", which is column 2 when the months start at "202401". A
    // month outside the list gives -1, and callers must test for it before using the index.
    return int(months.indexOf(ValueText(datesouhaitee).left(6)));
}

// The summary asks for blanks where a month has nothing or less; the subtotal and total of the
// detailed form print such months as figures.
QStringList monthCells(const Months& kg, bool emptyWhenNone) {
    QStringList cells;
    for (qint64 q : kg) cells << (emptyWhenNone && q <= 0 ? QString() : TonnesStats(q));
    return cells;
}

// The phones of a representative's clients, each client's in their order.
QHash<qint32, QStringList> phonesOf(qint32 idcommercial) {
    // A client without a phone has no entry here, and looking it up by value then gives an empty
    // list.
    QHash<qint32, QStringList> phones;
    KorvaneData::RecordSet tels = OpenReq(QStringLiteral("SELECT idclient, numerotel FROM client_tel WHERE idclient IN "
                                                "(SELECT idclient FROM client WHERE idcommercial = ?) ORDER BY idclienttel;"),
                                 {idcommercial});
    for (; !tels.Eof(); tels.MoveNext())
        phones[KorvaneFunctions::CLng(tels.Field(QStringLiteral("idclient")))] << ValueText(tels.Field(QStringLiteral("numerotel")));
    CloseRs(tels);
    return phones;
}

QString clientText(const KorvaneData::RecordSet& line, const QStringList& phones) {
    QString text = ValueText(line.Field(QStringLiteral("nomclient"))) + QStringLiteral(" [") +
                   ValueText(line.Field(QStringLiteral("noclient"))) + QStringLiteral("]\r\n") +
                   ValueText(line.Field(QStringLiteral("codepostal"))) + QLatin1Char(' ') +
                   ValueText(line.Field(QStringLiteral("commune")));
    // The phones get a line of their own only when there are some; the final trim takes off the
    // space left after the last one.
    if (!phones.isEmpty()) text += QStringLiteral("\r\n");
    for (const QString& tel : phones) text += tel + QLatin1Char(' ');
    return text.trimmed();
}

// The order lines of all of a representative's clients in the period, in one
// statement whatever the number of clients.
const QString kLinesOfRepresentative = QStringLiteral(
    "SELECT client.idclient, client.nomclient, client.noclient, client.codepostal, client.commune, commande.datesouhaitee, "
    "commande_produit.quantitecommandee, commande_produit.quantitepesee, commande_produit.idproduit, commande_produit.nomproduit "
    "FROM commande NATURAL JOIN commande_produit JOIN client ON client.idclient = commande.idclient "
    "WHERE client.idcommercial = ? AND commande.datesouhaitee >= ? AND commande.datesouhaitee < ?");

// What the summary counts of those lines: their month and quantity.
const QString kSummaryLines = QStringLiteral(
    "SELECT commande.datesouhaitee, commande_produit.quantitecommandee "
    "FROM commande NATURAL JOIN commande_produit JOIN client ON client.idclient = commande.idclient "
    "WHERE client.idcommercial = ? AND commande.datesouhaitee >= ? AND commande.datesouhaitee < ?;");

// The two bounds follow the period asked for, while the months and the end depend on the first
// month alone. The period may therefore stop before the sixth column or run past it.
struct Period {
    QStringList months;  // the six "yyyymm"
    QString from, to;    // bounds of the wished dates
    QString end;         // the month after the sixth, "yyyymm": every date of the six sorts before it
};

// Gathers the representative's figures locally and passes them on to the shared totals only if a
// row is printed.
void summaryOf(ClsKorvanePrint& job, const KorvaneData::RecordSet& rep, const Period& p, Months& totalKg, qint64& totalCount) {
    Months kg{}, counts{};
    // Only the six months count: a wider period reads no line past them.
    KorvaneData::ForEachRow(kSummaryLines, {KorvaneFunctions::CLng(rep.Field(QStringLiteral("idcommercial"))), p.from, std::min(p.to, p.end)},
                            [&](const QSqlQuery& line) {
                                const int k = column(p.months, line.value(0));
                                // A line outside the six columns adds to neither the quantities
                                // nor the count.
                                if (k < 0) return;
                                add(kg[k], KorvaneFunctions::CLng(line.value(1)));
                                // Counts order lines: an order of three products adds 3.
                                add(counts[k], 1);
                            });
    qint64 sum = 0, count = 0;
    for (int k = 0; k < kMonths; ++k) {
        sum += kg[k];
        count += counts[k];
    }
    // A representative whose quantities come to zero gets no row, even if lines were counted, and
    // leaves the totals as they were.
    if (sum <= 0) return;
    for (int k = 0; k < kMonths; ++k) add(totalKg[k], kg[k]);
    add(totalCount, count);
    job.AddRow(Documents::Cells(QStringList{ValueText(rep.Field(QStringLiteral("nomcommercial"))), QString::number(count)} +
                     monthCells(kg, true)),
               0);
}

// One representative's pages; false when none of its clients ordered in the period.
bool detailOf(ClsKorvanePrint& job, const KorvaneData::RecordSet& rep, const Period& p, const QString& header, Months& totalKg,
              Months& kg) {
    kg = Months{};
    const qint32 idcommercial = KorvaneFunctions::CLng(rep.Field(QStringLiteral("idcommercial")));
    // Clients in name order; lines of one product keep their own order in the month's cell.
    KorvaneData::RecordSet lines = OpenReq(kLinesOfRepresentative + QStringLiteral(" ORDER BY client.nomclient, client.idclient, "
                                                                          "commande_produit.nomproduit, commande_produit.idproduit;"),
                                  {idcommercial, p.from, p.to});
    // Tested before the header and the page, so that a representative without lines leaves no
    // blank page. The caller then also skips the subtotal and the end of the table.
    if (lines.Eof()) {
        CloseRs(lines);
        return false;
    }
    job.SetHeader(header + QStringLiteral(" - ") + ValueText(rep.Field(QStringLiteral("nomcommercial"))),
                  Documents::GetFont(QStringLiteral("Arial"), 12, false, false, false), true);
    job.NewPage();
    job.ParseTable(kOrderStatsTemplate, QStringLiteral("Liste"));
    job.StartTable();
    const QHash<qint32, QStringList> phones = phonesOf(idcommercial);
    // The lines' supplements and minerals for all of them, not a statement or two per line.
    QList<qint32> idproduits;
    // This first pass only collects the identifiers and leaves the set at its end, so it has to be
    // put back on the first line before the rows are built.
    for (; !lines.Eof(); lines.MoveNext()) idproduits << KorvaneFunctions::CLng(lines.Field(QStringLiteral("idproduit")));
    lines.MoveFirst();
    const QHash<qint32, QString> supplements = KorvaneData::GetProduitSupplements(idproduits, true, true).texts;
    const QHash<qint32, qint32> minerals = Manufacturing::CalcMinerauxProduits(idproduits);
    // Holds no value before the first line, so the first client always counts as a change, even
    // with an identifier of 0.
    std::optional<qint32> idclient;
    QString client, product;
    QStringList cells(kMonths);
    // Writes the row gathered so far. It sees the variables by reference, so it has to run before
    // client, product or cells are changed; an empty product means that nothing is waiting.
    const auto flush = [&] {
        if (!product.isEmpty()) job.AddRow(Documents::Cells(QStringList{client, product} + cells), 0);
    };
    for (; !lines.Eof(); lines.MoveNext()) {
        // The lines are sorted by client, so a new identifier means the previous client is
        // finished. Clearing the product forces a new row even when both clients ordered the same
        // one.
        if (const qint32 id = KorvaneFunctions::CLng(lines.Field(QStringLiteral("idclient"))); id != idclient) {
            flush();
            idclient = id;
            client = clientText(lines, phones.value(id));
            product.clear();
            cells = QStringList(kMonths);
        }
        const qint32 idproduit = KorvaneFunctions::CLng(lines.Field(QStringLiteral("idproduit")));
        const QString name = ValueText(lines.Field(QStringLiteral("nomproduit"))) + supplements.value(idproduit);
        // Rows are told apart by name and supplements, ignoring case, and not by idproduit, so
        // neighbouring lines with the same text share a row. Only the line before is compared,
        // which is why the query sorts by product name within each client.
        if (name.compare(product, Qt::CaseInsensitive) != 0) {
            flush();
            cells = QStringList(kMonths);
            product = name;
        }
        const int k = column(p.months, lines.Field(QStringLiteral("datesouhaitee")));
        // By now the line has already opened its row if its product is new; outside the six months
        // it just adds no cell text and no quantity.
        if (k < 0) continue;
        const qint32 q = KorvaneFunctions::CLng(lines.Field(QStringLiteral("quantitecommandee")));
        // Quantities are listed one by one in the cell, not summed: 5000 and then 3000 with
        // minerals give "[5t] [3t]*". The trim removes the space put before the first bracket.
        cells[k] = (cells[k] + QStringLiteral(" [") + KorvaneFunctions::CStr(double(q) / 1000) + QStringLiteral("t]") +
                    (minerals.value(idproduit) > 0 ? QStringLiteral("*") : QString()))
                       .trimmed();
        // The first sum serves this representative's subtotal, the second runs on across all of
        // them.
        add(kg[k], q);
        add(totalKg[k], q);
    }
    // No later line is left to push out the last row, so it is written here.
    flush();
    CloseRs(lines);
    return true;
}

}  // namespace

KorvaneData::RecordSet OpenRepresentatives(bool all, const QList<qint32>& ids) {
    QVariantList params;
    QString sql = QStringLiteral("SELECT * FROM commercial ");
    if (!all) {
        QStringList marks;
        for (qint32 id : ids) {
            marks << QStringLiteral("?");
            params << id;
        }
        // Choosing no identifier gives IN (NULL), which matches nothing: the set is then empty and
        // does not fall back to all the representatives.
        sql += QStringLiteral("WHERE idcommercial IN (") + (marks.isEmpty() ? QStringLiteral("NULL") : marks.join(QStringLiteral(", "))) +
               QStringLiteral(") ");
    }
    return OpenReq(sql + QStringLiteral("ORDER BY nomcommercial;"), params);
}

QString TonnesStats(qint64 kg) {
    // Rounds to a tenth of a tonne: 12340 kg becomes 12.3 tonnes. Sums are made in kilograms
    // beforehand, so the rounding does not build up in the totals.
    return KorvaneFunctions::CStr(KorvaneFunctions::Round(double(kg) / 1000, 1)) + QStringLiteral(" t");
}

bool LayOutStatsCommandes(ClsKorvanePrint& job, const KorvaneMain::OrderStatsJob& stats) {
    KorvaneData::RecordSet reps = OpenRepresentatives(stats.allRepresentatives, stats.representativeIds);
    if (reps.Eof()) {
        CloseRs(reps);
        return false;
    }
    // Taken before the loop, which needs it to recognise the last representative and to scale the
    // progress.
    const int n = reps.RecordCount();
    QString file = QStringLiteral("statscommandes_");
    // The set still stands on its first row here, which for a single representative is the one to
    // name in the file.
    if (n == 1) file += ValueText(reps.Field(QStringLiteral("nomcommercial"))) + QLatin1Char('_');
    job.SetOutputFileName(file + Documents::FileStamp());
    job.StartPrinting(QStringLiteral("StatsCommandes"), kOrderStatsTemplate, stats.mode, QString());
    QString model;
    Documents::AjouterInfosModele(job, model);

    // A start month that is no date reads as January 2000.
    const QDateTime first = KorvaneData::StrToDate(stats.firstMonth);
    // The bounds are texts in the form of the wished dates. "202401010000" opens January 2024, and
    // "202403320000", with its day 32, sorts after every real date of March, so the length of the
    // month need not be known.
    Period p{{}, stats.firstMonth + QStringLiteral("010000"), stats.lastMonth + QStringLiteral("320000"), {}};
    for (int k = 0; k < kMonths; ++k) {
        const QDate month = first.date().addMonths(k);
        // Each month is kept in two forms: the text that dates are matched against and the title
        // shown over the column.
        p.months << KorvaneFunctions::Format(month, QStringLiteral("yyyymm"));
        job.AddVariable(QStringLiteral("COL%1").arg(k + 1), KorvaneFunctions::Format(month, QStringLiteral("mmm yyyy")));
    }
    // For a start of "202401" this is "202407", which sorts before "202407010000". The summary
    // takes the smaller of this and the upper bound: a last month of "202409" is cut to "202407",
    // while "202403" keeps its own bound of "202403320000".
    p.end = KorvaneFunctions::Format(first.date().addMonths(kMonths), QStringLiteral("yyyymm"));
    if (!stats.outputFile.isEmpty()) job.SetOutputFile(stats.outputFile);
    job.AddVariable(QStringLiteral("COLCLIENT"), stats.detailed ? QStringLiteral("Client") : QStringLiteral("Commercial"));
    job.AddVariable(QStringLiteral("COLPRODUIT"), stats.detailed ? QStringLiteral("Produit") : QStringLiteral("Nb commandes"));
    const QString header = QStringLiteral("Stats de commandes au ") +
                           KorvaneFunctions::Format(KorvaneFunctions::SysClock().today(), QStringLiteral("dd mmmm yyyy")) + QStringLiteral(" - #ADDRESS1");

    Months totalKg{};
    qint64 totalCount = 0;
    // The summary's one table has to be open before the first row is added. The detailed form
    // opens its tables in detailOf, where the representative's name goes into the page header.
    if (!stats.detailed) {
        job.SetHeader(header, Documents::GetFont(QStringLiteral("Arial"), 12, false, false, false), true);
        job.NewPage();
        job.ParseTable(kOrderStatsTemplate, QStringLiteral("Liste"));
        job.StartTable();
    }
    for (int i = 1; !reps.Eof(); reps.MoveNext(), ++i) {
        if (!stats.detailed) {
            summaryOf(job, reps, p, totalKg, totalCount);
            // The total follows the last representative whether or not that one got a row.
            if (i == n)
                job.AddRow(Documents::Cells(QStringList{QStringLiteral("Total"), QString::number(totalCount)} + monthCells(totalKg, true)), 0);
        } else {
            Months kg{};
            if (detailOf(job, reps, p, header, totalKg, kg)) {
                job.AddRow(Documents::Cells(QStringList{QString(), QStringLiteral("Sous-total")} + monthCells(kg, false)), 0);
                // With a single representative the total would only repeat the subtotal.
                if (n > 1 && i == n)
                    job.AddRow(Documents::Cells(QStringList{QString(), QStringLiteral("Total")} + monthCells(totalKg, false)), 0);
                // Closes the table that detailOf left open so that these closing rows could still
                // be added.
                job.EndTable(false);
            }
        }
        double percent = double(i) / n * 100;
        KorvaneFunctions::StatusProgress(percent);
    }
    if (!stats.detailed) job.EndTable(false);
    CloseRs(reps);
    return true;
}

void ImprimerStatsCommandes(const KorvaneMain::OrderStatsJob& stats) {
    QStringList ids;
    for (qint32 id : stats.representativeIds) ids << QString::number(id);
    Trap("AppPrint.ImprimerStatsCommandes", Propagate,
         {stats.mode, stats.firstMonth, stats.lastMonth, stats.allRepresentatives, stats.detailed, ids.join(QLatin1Char(',')),
          stats.outputFile},
         [&] {
             ClsKorvanePrint job;
             // False here means that no representative was found. Representatives without any
             // order still give true, and the job is ended as usual.
             if (!LayOutStatsCommandes(job, stats)) return KorvaneFunctions::DoBeep();
             job.EndPrinting(0, 0);
         });
}

}  // namespace Reports
