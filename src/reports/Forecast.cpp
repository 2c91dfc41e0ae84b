/*
 * Lays out the forecast demand of the chosen raw materials over at most four day columns, with a
 * total and the stock per storage cell. The period is cut into columns first; demand and stocks
 * are then gathered for all the raw materials together, so that the row loop only looks them up.
 * Each demand entry goes into the column that counts its day, in one of two sets of sums that
 * share a cell on separate lines. The print function tests the same empty cases as the layout in
 * order to beep, and ends the job only when the layout returns true.
 */
#include "reports/Forecast.h"

#include "reports/Consumption.h"

#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"
#include "base/Status.h"
#include "stock/StockLedger.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <array>

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::DateToStr;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {

using KorvaneFunctions::CrLf;

// One day column: its title and the day texts it counts, from..to ("yyyymmdd"
// compares as text); an unused column has an empty title and no days.
struct DayColumn {
    QString title, from, to;
    bool used() const { return !from.isEmpty(); }
    // The test for an unused column is needed because its bounds are empty texts, between which an
    // empty day would count.
    bool counts(const QString& day) const { return used() && day >= from && day <= to; }
};

// The first three days get a column each and the fourth takes whatever is left. A period of 2 days
// fills the first two columns; one of 10 days from 1 March gives the 1st, the 2nd, the 3rd, and
// then the 4th to the 10th together.
std::array<DayColumn, 4> dayColumns(const QDate& first, const QDate& last, qint64 n) {
    const auto title = [](const QDate& d) { return KorvaneFunctions::Format(d, QStringLiteral("ddd d/m")); };
    const auto text = [](const QDate& d) { return DateToStr(d.startOfDay(), 8); };
    std::array<DayColumn, 4> cols;
    for (int k = 0; k < 3; ++k)
        if (n >= k + 1) {
            const QDate d = first.addDays(k);
            cols[k] = {title(d), text(d), text(d)};
        }
    // A fourth day on its own keeps a plain day title. From five days on, the title names only the
    // last day, while the range still begins at the fourth.
    if (n == 4) cols[3] = {title(first.addDays(3)), text(first.addDays(3)), text(first.addDays(3))};
    if (n >= 5) cols[3] = {QStringLiteral("jusq. ") + title(last), text(first.addDays(3)), text(last)};
    return cols;
}

// Each entry goes to the first column that counts its day; every addition is
// brought back to whole kilograms at once.
void addTo(std::array<qint32, 4>& sums, const std::array<DayColumn, 4>& cols, const QList<DayEntry>& list) {
    for (const DayEntry& e : list)
        for (int k = 0; k < 4; ++k)
            if (cols[k].counts(e.day)) {
                // The running sum is converted, not just the entry: three entries of 0.4 leave 0,
                // where converting once at the end would give 1.
                sums[k] = KorvaneFunctions::CLng(double(sums[k]) + e.quantite);
                break;
            }
}

// An empty text gives a list of one empty name, not an empty list; the test for a depot's own
// cells relies on this. Names are not trimmed, so a space after a comma belongs to the name.
QStringList splitCells(const QString& list) { return list.split(QLatin1Char(',')); }

// The non-NULL values of the first column, as they are (cell names may be empty).
QStringList texts(const QString& sql, const QVariantList& params) {
    QStringList values;
    KorvaneData::RecordSet rs = OpenReq(sql, params);
    for (; !rs.Eof(); rs.MoveNext())
        if (!rs.Field(0).isNull()) values << ValueText(rs.Field(0));
    CloseRs(rs);
    return values;
}

}  // namespace

// Settles which cells count for the depot before going through the raw materials. The depot's own
// cells keep their declared order; otherwise the cells come from the stock itself and are filtered
// and sorted for each raw material.
QHash<qint32, QString> StocksParCellule(const QList<qint32>& idmps, qint32 iddepot) {
    const QHash<qint32, QHash<QString, qint64>> stocks = Stock::StocksQuantiteCellules(idmps);
    // The depot's own cells; none declared: the cells no depot declares.
    QStringList cells;
    if (iddepot != 0)
        cells = splitCells(ValueText(KorvaneData::GetField(QStringLiteral("depot"), QStringLiteral("cellules"),
                                                           QStringLiteral("iddepot"), iddepot, QString())));
    // Comparing with one empty name is how a depot that declares nothing is recognised.
    const bool ownCells = iddepot != 0 && cells != QStringList{QString()};
    QStringList declared;
    if (iddepot != 0 && !ownCells)
        for (const QString& list : texts(QStringLiteral("SELECT DISTINCT cellules FROM depot WHERE cellules <> '';"), {}))
            declared << splitCells(list);
    QHash<qint32, QString> out;
    for (const qint32 idmp : idmps) {
        const auto found = stocks.constFind(idmp);
        // Absent from the stocks means no entry at all, whereas a raw material whose cells are all
        // at zero gets an entry with an empty text.
        if (found == stocks.constEnd()) continue;
        QStringList shown = ownCells ? cells : found->keys();
        if (!ownCells) {
            if (iddepot != 0)
                shown.removeIf([&](const QString& cell) { return declared.contains(cell, Qt::CaseInsensitive); });
            // The series' cells in name order, as the engine lists them.
            std::sort(shown.begin(), shown.end(), [](const QString& a, const QString& b) {
                // Names that differ only in case are then ordered by their exact text, so the
                // result does not depend on the order in which the hash gives its keys.
                const int c = a.compare(b, Qt::CaseInsensitive);
                return c != 0 ? c < 0 : a < b;
            });
        }
        QString text;
        for (const QString& cell : shown) {
            // A declared cell that holds none of this raw material reads as 0 and is skipped like
            // an emptied one.
            const qint64 q = found->value(cell);
            if (q == 0) continue;
            if (!text.isEmpty()) text += CrLf;
            text += (cell.isEmpty() ? QStringLiteral("(sans nom)") : cell) + QStringLiteral(" : ") + FormatQuantite(q);
        }
        out.insert(idmp, text);
    }
    return out;
}

QString StockParCellule(qint32 idmp, qint32 iddepot) {
    return StocksParCellule({idmp}, iddepot).value(idmp);
}

bool LayOutPrevisionsMP(ClsKorvanePrint& job, const QString& mode, qint32 iddepot, const QList<qint32>& selection,
                        const QDate& first, const QDate& last) {
    if (selection.isEmpty()) return false;
    // Both ends count: from 1 to 3 March is 2 days apart but 3 days long. A last day just before
    // the first gives 0.
    const qint64 n = first.daysTo(last) + 1;
    if (n == 0) return false;
    Documents::StartDirectList(job, QStringLiteral("PrevisionsMP"), QStringLiteral("previsionsmp_") + Documents::FileStamp(), mode, 1,
                    QStringLiteral("Prévisions conso de MP du ") + KorvaneFunctions::Format(first, QStringLiteral("dd/mm/yyyy")) +
                        QStringLiteral(" au ") + KorvaneFunctions::Format(last, QStringLiteral("dd/mm/yyyy")));
    const std::array<DayColumn, 4> cols = dayColumns(first, last, n);
    // The table has seven columns whatever the period; unused day columns stay in place with an
    // empty title.
    Documents::AddDirectTable(job, QStringLiteral("Prévisions MP"), 9, 10,
                   {{QStringLiteral("MP"), 45, 0, 0, false},
                    {cols[0].title, 22, 8, 1, false},
                    {cols[1].title, 22, 8, 1, false},
                    {cols[2].title, 22, 8, 1, false},
                    {cols[3].title, 30, 8, 1, false},
                    {QStringLiteral("Total"), 20, 8, 1, false},
                    {QStringLiteral("Stocks"), 35, 0, 0, true}});
    job.StartTable();

    const QList<QPair<qint32, QString>> rows = RawMaterialsByName(selection);
    QList<qint32> idmps;
    for (const auto& r : rows) idmps << r.first;
    // Every raw material's demand in a few statements, then one row each.
    const ConsoGatherer gathered(idmps, iddepot, first, last);
    const QHash<qint32, QString> stocks = StocksParCellule(idmps, iddepot);
    const int count = int(rows.size());
    for (int i = 0; i < count; ++i) {
        const qint32 idmp = rows[i].first;
        const QString& nommp = rows[i].second;
        // One unknown raw material gives up the whole report, including the rows already added,
        // since the caller ends the job only on true.
        if (idmp == 0) {
            KorvaneFunctions::MsgBox(QStringLiteral("Matière première inconnue : ") + nommp);
            return false;
        }
        const ConsoLists l = gathered.lists(idmp);
        // The first array takes the ordered and planned lists, the second their Mp counterparts.
        // They stay apart for display and meet only in the total.
        std::array<qint32, 4> a{}, b{};
        addTo(a, cols, l.ordered);
        addTo(a, cols, l.planned);
        addTo(b, cols, l.orderedMp);
        addTo(b, cols, l.plannedMp);
        QStringList cells{nommp};
        qint64 total = 0;
        for (int k = 0; k < 4; ++k) {
            // Widened to 64 bits before adding, so two large 32-bit sums cannot overflow.
            total += qint64(a[k]) + b[k];
            // With sums of 1200 and 300 the cell holds two lines and the total grows by 1500. A
            // second sum of zero adds no line, and a used column without demand still shows its
            // zero.
            cells << (!cols[k].used() ? QString() : FormatQuantite(a[k]) + (b[k] != 0 ? CrLf + FormatQuantite(b[k]) : QString()));
        }
        cells << FormatQuantite(total) << stocks.value(idmp);
        job.AddRow(Documents::Cells(cells), 0);
        double percent = double(i + 1) * 100 / count;
        KorvaneFunctions::StatusProgress(percent);
        // Pending events are handled after each row, so the window can go on repainting during a
        // long report.
        QCoreApplication::processEvents();
    }
    job.EndTable(false);
    return true;
}

void ImprimerPrevisionsMP(const QString& mode, qint32 iddepot, const QList<qint32>& selection, const QDate& first,
                          const QDate& last) {
    QStringList ids;
    for (qint32 id : selection) ids << QString::number(id);
    Trap("AppPrint.ImprimerPrevisionsMP", Propagate, {mode, iddepot, ids.join(QLatin1Char(',')), first, last}, [&] {
        // Tested here as well as in the layout so that only these two cases beep; an unknown raw
        // material has already shown its message by the time the layout returns false.
        if (selection.isEmpty() || first.daysTo(last) + 1 == 0) return KorvaneFunctions::DoBeep();
        ClsKorvanePrint job;
        if (LayOutPrevisionsMP(job, mode, iddepot, selection, first, last)) job.EndPrinting(0, 0);
    });
}

}  // namespace Reports
