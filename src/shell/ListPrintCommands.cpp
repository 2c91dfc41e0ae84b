/*
 * Turns command words into print jobs. Each list command fills a ListPrintJob with a mode, a
 * title, an SQL text and the values for its placeholders, and passes it through
 * CommandRegistry::call to the procedure registered for the target; no query runs here. The period
 * commands first get two dates from askPeriod and stop when it returns none. Date-times are
 * compared as texts whose order is also the order of time, so the bounds must have the same layout
 * as the stored values.
 */
#include "shell/ListPrintCommands.h"

#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/Compat.h"
#include "shell/InputBoxes.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"

#include <QRegularExpression>
#include <limits>

using KorvaneMain::CommandRegistry;
using KorvaneMain::ListPrintJob;

namespace KorvaneMain {

namespace {

// A day's start as a stored date-time text: "yyyymmdd0000".
QString dayStart(const QDate& day) { return KorvaneFunctions::Format(day, QStringLiteral("yyyymmdd")) + QStringLiteral("0000"); }

// The two dates of the period box; none (after a beep, or the box) when
// cancelled or given the wrong way round.
std::optional<std::pair<QDate, QDate>> askPeriod(const QString& prompt, const QString& title) {
    // Both pickers start on today, so confirming at once asks for a period of one day.
    const QDateTime today(KorvaneFunctions::SysClock().today(), QTime(0, 0));
    if (!KorvaneMain::InputDates(prompt, title, today, today)) {
        KorvaneFunctions::DoBeep();
        return std::nullopt;
    }
    // Read right after the box closes, because InputDate1 and InputDate2 are shared and the next
    // date box overwrites them.
    const QDate d1 = KorvaneMain::InputDate1.date();
    const QDate d2 = KorvaneMain::InputDate2.date();
    // Equal dates pass and mean a single day. Only a reversed period shows a message; a cancel
    // just beeps.
    if (d1 > d2) {
        KorvaneFunctions::DoBeep();
        KorvaneFunctions::MsgBox(QStringLiteral("La deuxième date est inférieure à la première !"));
        return std::nullopt;
    }
    return std::make_pair(d1, d2);
}

// The day as shown in titles; the query gets dayStart instead, whose year-first layout sorts
// correctly as text.
QString dayText(const QDate& day) { return KorvaneFunctions::Format(day, QStringLiteral("dd/mm/yyyy")); }

}  // namespace

// The minutes are written "nn" because "mm" already stands for the month in this format. The
// leading space lets the result follow a title directly.
QString ListTimestamp() {
    return QStringLiteral(" [ ") + KorvaneFunctions::Format(KorvaneFunctions::SysClock().now(), QStringLiteral("dd/mm/yyyy hh:nn")) + QStringLiteral(" ]");
}

namespace {
// The columns the list of order lines shows, in the order it reads them:
// ten years of lines, every column of each converted by the driver, cost
// more than their layout.
QString LinesColumns() {
    // The text ends with a space so that a WHERE clause can be appended to it. The left join keeps
    // a line whose order is absent, with nulls in the order's columns. A natural join matches on
    // all column names the two tables share, so adding a column of the same name to both would
    // change which rows meet.
    return QStringLiteral("SELECT idproduit, idclient, datesouhaitee, nomproduit, quantitepesee, quantitecommandee "
                          "FROM commande_produit NATURAL LEFT JOIN commande ");
}
}  // namespace

void PrintUnplannedLines(const QString& mode) {
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeProduits,
                          ListPrintJob{mode, QStringLiteral("Liste des produits non planifiés") + ListTimestamp(),
                                       LinesColumns() + QStringLiteral("WHERE commande_produit.statutproduit = '0' "
                                                      "ORDER BY commande.datesouhaitee, commande.idclient;"),
                                       {}, {}, false});
}

// The condition below '2' also takes in the lines of status '0', so the lines of
// PrintUnplannedLines appear in this list too.
void PrintLinesWithoutBL(const QString& mode) {
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeProduits,
                          ListPrintJob{mode, QStringLiteral("Liste des produits sans BL") + ListTimestamp(),
                                       LinesColumns() + QStringLiteral("WHERE commande_produit.statutproduit < '2' "
                                                      "ORDER BY commande.datesouhaitee, commande.idclient;"),
                                       {}, {}, false});
}

void PrintFormulaList(const QString& mode) {
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeFormules,
                          ListPrintJob{mode, QStringLiteral("Liste des formules") + ListTimestamp(),
                                       QStringLiteral("SELECT * FROM formule WHERE afficher = '1' ORDER BY nomformule;"), {}, {},
                                       false});
}

// The command's argument is not used; the mode is fixed to "A". Both joins are left joins, so a
// bonus stays in the list even when its client or raw material has no row, with nulls in those
// columns.
void PrintBonusList(const QString&) {
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeContrats,
                          ListPrintJob{QStringLiteral("A"), QStringLiteral("Liste des bonis non terminés") + ListTimestamp(),
                                       // The bonus's raw material names its row.
                                       QStringLiteral("SELECT boni_client.*, client.*, mp.nommp FROM boni_client "
                                                      "NATURAL LEFT JOIN client "
                                                      "LEFT JOIN mp ON boni_client.idmp = mp.idmp "
                                                      "WHERE boni_client.quantiterestante > 0 ORDER BY dateboni, idboni;"),
                                       {}, QStringLiteral("boni"), false});
}

// The two placeholders are positional: first the start of the period, then its end, which is
// excluded. AskPeriodLines binds its values in that order.
QString PeriodLinesStatement() {
    return LinesColumns() + QStringLiteral("WHERE datesouhaitee >= ? AND datesouhaitee < ? "
                          "ORDER BY commande.datesouhaitee, commande.idclient;");
}

void AskPeriodLines(const QString&) {
    const auto period = askPeriod(QStringLiteral("Sélectionnez la date de début et la date de fin de la liste des commandes."),
                                  QStringLiteral("Impression des produits commandés"));
    if (!period) return;
    const auto [d1, d2] = *period;
    // The end bound is the start of the day after the last one, so the last day counts in full. A
    // period from the 3rd to the 5th binds the 3rd at 0000 and the 6th at 0000: a line at 2359 on
    // the 5th is in, one at 0000 on the 6th is out.
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeProduits,
                          ListPrintJob{QStringLiteral("A"),
                                       QStringLiteral("Produits commandés entre le ") + dayText(d1) + QStringLiteral(" et le ") + dayText(d2),
                                       PeriodLinesStatement(), {dayStart(d1), dayStart(d2.addDays(1))}, {}, false});
}

void AskPeriodBatches(const QString&) {
    const auto period = askPeriod(QStringLiteral("Sélectionnez la date de début et la date de fin de la liste des fabrications."),
                                  QStringLiteral("Impression des fabrications"));
    if (!period) return;
    const auto [d1, d2] = *period;
    // The same half-open period as in AskPeriodLines, applied to the time of the batch, so a batch
    // made late on the last day is still listed.
    CommandRegistry::call(KorvaneMain::targets::ImprimerListeFabrications,
                          ListPrintJob{QStringLiteral("A"),
                                       QStringLiteral("Fabrications entre le ") + dayText(d1) + QStringLiteral(" et le ") + dayText(d2),
                                       QStringLiteral("SELECT idfab, dateheurefab, nomfab, quantitefab FROM fab WHERE dateheurefab >= ? AND dateheurefab < ? "
                                                      "ORDER BY dateheurefab;"),
                                       {dayStart(d1), dayStart(d2.addDays(1))}, {}, false});
}

// All or nothing: one bad piece refuses the whole text. An empty text splits into one empty piece
// and "12,,3" contains one, so both are refused, and a list that is returned holds at least one
// identifier.
std::optional<QList<qint32>> ParseIdList(const QString& text) {
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]{1,10}$"));
    QList<qint32> ids;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        if (!wholeNumber.match(piece).hasMatch()) return std::nullopt;
        // Ten digits fit easily in 64 bits, so this cannot overflow; the range is then checked
        // before narrowing. 2147483647 passes, 2147483648 is refused.
        const qint64 n = piece.toLongLong();
        if (n > std::numeric_limits<qint32>::max()) return std::nullopt;
        ids << qint32(n);
    }
    return ids;
}

void PrintStatsCommandes(const QString& command) {
    const QStringList pieces = command.split(QLatin1Char(' '));
    // The pieces are the command word, the identifiers and the file. Splitting is on each single
    // space, so a doubled space or a file path containing one gives more than three pieces and
    // ends the command.
    if (pieces.size() != 3) return;
    const auto ids = ParseIdList(pieces[1]);
    if (!ids) return;
    // Asked before the job is built; a negative answer ends the command as quietly as a bad
    // argument.
    if (!Available(QString::fromLatin1(KorvaneMain::targets::ImprimerStatsCommandes.name))) return;
    // Read once, so that both months come from the same moment even when the month changes
    // meanwhile.
    const QDateTime now = KorvaneFunctions::SysClock().now();
    KorvaneMain::OrderStatsJob job;
    job.mode = QStringLiteral("P");
    // Five months back plus the current one makes six: in March the range begins with October of
    // the previous year. addMonths shortens a day the target month lacks, so the 31st of July
    // gives February, not March.
    job.firstMonth = KorvaneFunctions::Format(now.addMonths(-5), QStringLiteral("yyyymm"));
    job.lastMonth = KorvaneFunctions::Format(now, QStringLiteral("yyyymm"));
    job.allRepresentatives = false;
    job.detailed = true;
    job.representativeIds = *ids;
    job.outputFile = pieces[2];
    CommandRegistry::call(KorvaneMain::targets::ImprimerStatsCommandes, job);
}

}  // namespace KorvaneMain
