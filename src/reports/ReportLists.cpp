/*
 * Prints the lists of clients, contract and similar accounts, batches, product lines, formulas and
 * raw materials, each through a pair of functions. The LayOut function runs the query and tests
 * for rows before it starts the job, so an empty result leaves the job untouched and returns
 * false; otherwise it starts the list, defines a table, fills it and ends it. The Imprimer
 * function owns the job and calls EndPrinting only when the layout returned true. Cells meet their
 * columns by position, so a row and its table definition have to change together.
 */
#include "reports/ReportLists.h"

#include "documents/DirectList.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

#include <QHash>
#include <QSet>
#include <limits>
#include <optional>

using Manufacturing::FormatQuantite;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::StrToFormat;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Reports {

namespace {
using KorvaneFunctions::CrLf;

const QString kDay = QStringLiteral("dd/mm/yyyy");
const QString kDayTime = QStringLiteral("dd/mm/yyyy Hh:Nn");

QString text(const KorvaneData::RecordSet& rs, const QString& field) { return ValueText(rs.Field(field)); }
qint32 whole(const KorvaneData::RecordSet& rs, const QString& field) { return KorvaneFunctions::CLng(rs.Field(field)); }

// Gives the client cell as "[number] name, town": client number 102 shows as "[102] Nom, Commune".
// The query has to supply noclient, nomclient and commune.
QString accountClient(const KorvaneData::RecordSet& rs) {
    return QLatin1Char('[') + text(rs, QStringLiteral("noclient")) + QStringLiteral("] ") + text(rs, QStringLiteral("nomclient")) +
           QStringLiteral(", ") + text(rs, QStringLiteral("commune"));
}

// Uses kind both to choose the layout and to build column names: "echange" reads idechange,
// dateechange and quantiteechange, while "contrat" reads idcontrat and quantitecontrat along with
// datedebut and datefin. That makes seven cells for a contract and six otherwise, in the column
// order of AddContratsTable. The list's query must therefore name its columns after the kind.
QStringList accountRow(const KorvaneData::RecordSet& rs, const QString& kind) {
    QStringList row{KorvaneFunctions::CStr(rs.Field(QStringLiteral("id") + kind))};
    const bool contract = kind == QLatin1String("contrat");
    if (contract)
        row << StrToFormat(rs.Field(QStringLiteral("datedebut")), kDay) << StrToFormat(rs.Field(QStringLiteral("datefin")), kDay);
    else
        row << StrToFormat(rs.Field(QStringLiteral("date") + kind), kDay);
    row << accountClient(rs) << text(rs, contract ? QStringLiteral("nomformule") : QStringLiteral("nommp"))
        << FormatQuantite(whole(rs, QStringLiteral("quantite") + kind))
        << FormatQuantite(whole(rs, QStringLiteral("quantiterestante")));
    return row;
}

// Starts from a row of empty cells, as many as accountRow gives for the same layout, and fills
// only the last one, so the sum lands under "Reste". A column added to the table has to be counted
// here too.
QStringList totalRow(bool contract, qint64 sum) {
    QStringList row(contract ? 7 : 6);
    row.last() = FormatQuantite(sum);
    return row;
}

// The 32-bit sums the lists have always kept: beyond them, an overflow.
void addChecked(qint64& sum, qint64 q) {
    // The sum is held in 64 bits, so adding a 32-bit quantity cannot wrap before the test sees it:
    // 2147483600 + 100 gives 2147483700, above 2147483647, and raises the overflow.
    sum += q;
    if (sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::Overflow, QStringLiteral("Dépassement de capacité"));
}

// A long list's progress in the status bar, and whether the user stopped
// it (Escape), every 500 rows.
bool stoppedAt(KorvaneFunctions::LongWork& work, qsizetype done, qsizetype count) {
    return work.StoppedAt(done, count, 500);
}

// A column of a raw row as the driver's query gives it: a NULL a null text,
// whose use fails, not an empty value.
QVariant valueAt(const KorvaneData::RawRow& r, int column) {
    if (r.kind(column) == KorvaneData::RawRow::Null) return QVariant(QMetaType(QMetaType::QString));
    return r.value(column);
}

// A column of a raw row as a 32-bit whole number: the engine's own when it
// holds one, else as CLng reads the value (and fails on it).
qint32 wholeAt(const KorvaneData::RawRow& r, int column) {
    if (r.kind(column) == KorvaneData::RawRow::Whole) {
        const qint64 v = r.whole(column);
        // The cast is made only for a number that fits. One such as 3000000000 would otherwise be
        // cut to a wrong value without notice; it goes on to CLng instead.
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) return qint32(v);
    }
    return KorvaneFunctions::CLng(valueAt(r, column));
}

// Builds the inside of an IN (...) and appends the ids to params in the same order as their marks:
// 4 and 9 give "?, ?" with 4 then 9 added. An empty list gives NULL, because IN (NULL) matches no
// row, whereas empty brackets are not standard SQL.
QString listMarks(const QList<qint32>& ids, QVariantList& params) {
    if (ids.isEmpty()) return QStringLiteral("NULL");
    QStringList marks;
    for (qint32 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    return marks.join(QStringLiteral(", "));
}

}  // namespace

// Lays out the clients of one representative, or of all of them for "*". The recordset is walked
// twice: once to collect the ids for the telephone lookup, once to write the rows. False means an
// id of 0 for the representative, no client, or a stop by the user, and only the first of these
// beeps.
bool LayOutListeClients(ClsKorvanePrint& job, const QString& mode, const QString& representative) {
    KorvaneData::RecordSet clients;
    if (representative == QLatin1String("*")) {
        clients = OpenReq(QStringLiteral("SELECT * FROM client ORDER BY nomclient;"));
    } else {
        const qint32 idcommercial = KorvaneData::GetCommercialID(representative);
        // The test comes before the query, so an id of 0 never selects the clients that might
        // carry 0 as their representative.
        if (idcommercial == 0) {
            KorvaneFunctions::DoBeep();
            return false;
        }
        clients = OpenReq(QStringLiteral("SELECT * FROM client WHERE idcommercial = ? ORDER BY nomclient;"), {idcommercial});
    }
    if (clients.Eof()) {
        CloseRs(clients);
        return false;
    }
    QString title = QStringLiteral("Listes des clients");
    if (!representative.isEmpty()) title += QStringLiteral(" [") + representative + QLatin1Char(']');
    Documents::StartDirectList(job, QStringLiteral("ListeClients"), QStringLiteral("listeclients_") + Documents::FileStamp(), mode, 2, title);
    Documents::AddDirectTable(job, QStringLiteral("Clients"), 8, 11,
                   {{QStringLiteral("N°"), 17, 0, 1, false},
                    {QStringLiteral("Nom"), 42, 0, 0, true},
                    {QStringLiteral("Adresse"), 55, 0, 0, true},
                    {QStringLiteral("Téléphone"), 30, 0, 0, true},
                    {QStringLiteral("Itinéraire"), 90, 0, 0, true},
                    {QStringLiteral("Commentaire"), 45, 0, 0, true}});
    QList<qint32> ids;
    // The ids are kept in row order because the second pass pairs ids[i] with its i-th row.
    // Collecting them first lets one call fetch the telephone lines of every listed client.
    for (; !clients.Eof(); clients.MoveNext()) ids << whole(clients, QStringLiteral("idclient"));
    const QHash<qint32, QStringList> tels = Clients::GetClientTelLines(ids);
    job.StartTable();
    // The first pass left the recordset at its end; without this rewind the table would have no
    // rows.
    clients.MoveFirst();
    KorvaneFunctions::LongWork work;
    // The index i must advance with each MoveNext, since it picks the client's telephone lines
    // from ids and also feeds the progress count.
    for (int i = 0; !clients.Eof(); clients.MoveNext(), ++i) {
        job.AddRow(Documents::Cells({text(clients, QStringLiteral("noclient")), text(clients, QStringLiteral("nomclient")),
                          text(clients, QStringLiteral("adresse")) + CrLf + text(clients, QStringLiteral("codepostal")) +
                              QLatin1Char(' ') + text(clients, QStringLiteral("commune")),
                          tels.value(ids[i]).join(CrLf), text(clients, QStringLiteral("itineraire")),
                          text(clients, QStringLiteral("commentaire"))}),
                   0);
        // A stop leaves the table open and returns false, so the caller skips EndPrinting. The
        // recordset is closed here because the normal close after the loop is not reached.
        if (stoppedAt(work, i + 1, ids.size())) {
            CloseRs(clients);
            return false;
        }
    }
    job.EndTable(false);
    CloseRs(clients);
    return true;
}

// The job lives inside the trapped block, so it is gone when the block is left, by whichever way.
// An exception in the layout skips EndPrinting just as a false result does.
void ImprimerListeClients(const QString& mode, const QString& representative) {
    Trap("AppPrint.ImprimerListeClients", Propagate, {mode, representative}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeClients(job, mode, representative)) job.EndPrinting(0, 0);
    });
}

// Defines the table that accountRow and totalRow fill: seven columns with a start and an end date
// when withPeriod is set, otherwise six with a single date. It only defines the table; the caller
// still has to call StartTable before the first row. In a list by representative, name is the
// representative's name, and this runs once for each group.
void AddContratsTable(ClsKorvanePrint& job, const QString& name, bool withPeriod) {
    Trap("AppPrint.AddContratsTable", Propagate, {name, withPeriod}, [&] {
        if (withPeriod)
            Documents::AddDirectTable(job, name, 10, 12,
                           {{QStringLiteral("N°"), 20, 1, 1, false},
                            {QStringLiteral("Date début"), 30, 3, 0, false},
                            {QStringLiteral("Date fin"), 30, 3, 0, false},
                            {QStringLiteral("Client"), 85, 0, 0, false},
                            {QStringLiteral("Formule"), 65, 0, 0, false},
                            {QStringLiteral("Quantité"), 23, 8, 1, false},
                            {QStringLiteral("Reste"), 23, 8, 1, false}});
        else
            Documents::AddDirectTable(job, name, 10, 12,
                           {{QStringLiteral("N°"), 16, 1, 1, false},
                            {QStringLiteral("Date"), 22, 3, 0, false},
                            {QStringLiteral("Client"), 74, 0, 0, false},
                            {QStringLiteral("Formule"), 40, 0, 0, false},
                            {QStringLiteral("Quantité"), 22, 8, 1, false},
                            {QStringLiteral("Reste"), 22, 8, 1, false}});
    });
}

// Writes the accounts either as one table or as one table per representative, with a total of the
// remaining quantities under each. The grouped form opens a group whenever idcommercial changes
// from one row to the next, so the query must return a representative's rows together; scattered
// rows would open several groups for the same one.
bool LayOutListeContrats(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list) {
    KorvaneData::RecordSet rs = OpenReq(list.sql, list.params);
    if (rs.Eof()) {
        CloseRs(rs);
        return false;
    }
    const bool contract = list.kind == QLatin1String("contrat");
    const bool exchange = list.kind == QLatin1String("echange");
    // Any kind other than "contrat" and "echange" takes the bonis file name, and further down the
    // bonis table name.
    const QString file = contract ? QStringLiteral("listecontrats_") : exchange ? QStringLiteral("listeechanges_")
                                                                                 : QStringLiteral("listebonis_");
    // The last argument is false for a grouped list, which calls NewPage itself for every
    // representative, the first included.
    Documents::StartDirectList(job, QStringLiteral("ListeEchanges"), file + Documents::FileStamp(), list.mode, contract ? 2 : 1, list.title,
                    !list.byRepresentative);
    // An ungrouped list opens its only table here; a grouped one opens its tables inside the loop.
    // Either way a table is open before the first AddRow.
    if (!list.byRepresentative) {
        AddContratsTable(job, contract ? QStringLiteral("Contrats") : exchange ? QStringLiteral("Échanges") : QStringLiteral("Bonis"),
                         contract);
        job.StartTable();
    }
    qint64 sum = 0;
    // Every representative opens its group, 0 (no representative) included.
    std::optional<qint32> current;
    for (; !rs.Eof(); rs.MoveNext()) {
        if (list.byRepresentative) {
            const qint32 idcommercial = whole(rs, QStringLiteral("idcommercial"));
            // An optional without a value differs from every number, so the first row always
            // enters this branch. The inner test then skips the closing total, as no group
            // precedes it.
            if (idcommercial != current) {
                if (current) {
                    // Closes the previous group before the new one opens: its total has to go in
                    // while its table is still open, and the sum restarts from zero. With
                    // remainders 100 and 50 for representative 3, then 20 for representative 7,
                    // the row for 7 first writes 150 here, and the 20 is written after the loop.
                    job.AddRow(Documents::Cells(totalRow(contract, sum)), 0);
                    job.EndTable(false);
                    sum = 0;
                }
                current = idcommercial;
                const QString name = KorvaneData::GetCommercialName(idcommercial);
                // The header is set before NewPage, so the representative's name is in place when
                // the group's first page begins.
                job.SetHeader(QStringLiteral("#ADDRESS1 - #TITRE - ") + name,
                              Documents::GetFont(QStringLiteral("Arial"), 12, true, false, false), true);
                job.NewPage();
                AddContratsTable(job, name, contract);
                job.StartTable();
            }
        }
        // The addition comes after the group change, so the row counts towards its own
        // representative. The 32-bit limit thus applies to each group's sum, or to the whole list
        // when it is not grouped.
        addChecked(sum, whole(rs, QStringLiteral("quantiterestante")));
        job.AddRow(Documents::Cells(accountRow(rs, list.kind)), 0);
    }
    // The loop writes a total only when another group follows, so the last group, or the single
    // ungrouped table, gets its total here. The Eof test at the top guarantees at least one row,
    // hence an open table.
    job.AddRow(Documents::Cells(totalRow(contract, sum)), 0);
    job.EndTable(false);
    CloseRs(rs);
    return true;
}

// Nothing is printed and no message is given when the query has no rows, since the false result is
// simply dropped.
void ImprimerListeContrats(const KorvaneMain::ListPrintJob& list) {
    Trap("AppPrint.ImprimerListeContrats", Propagate, {list.mode, list.title, list.sql, list.kind, list.byRepresentative}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeContrats(job, list)) job.EndPrinting(0, 0);
    });
}

// Reads all the batches first, then fetches the supplements to their names in one call, and only
// then fills the table. The query has finished before the job starts, so an early return has no
// recordset to close.
bool LayOutListeFabrications(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list) {
    // Ten years of batches: each kept as the texts its row shows, taken as the
    // rows arrive, not as the statement's records held beside the pages. The
    // statement gives idfab, dateheurefab, nomfab and quantitefab, in that order.
    struct Batch {
        qint32 idfab = 0;
        QString date, nomfab, quantite;
    };
    QList<Batch> batches;
    KorvaneData::ForEachRawRow(list.sql, list.params, [&](const KorvaneData::RawRow& r) {
        Batch b;
        b.idfab = wholeAt(r, 0);
        b.date = StrToFormat(valueAt(r, 1), kDayTime);
        b.nomfab = ValueText(valueAt(r, 2));
        b.quantite = FormatQuantite(wholeAt(r, 3));
        batches << std::move(b);
    });
    if (batches.isEmpty()) return false;
    Documents::StartDirectList(job, QStringLiteral("ListeFabrications"), QStringLiteral("listefab"), list.mode, 1, list.title);
    Documents::AddDirectTable(job, QStringLiteral("Fabrications"), 10, 12,
                   {{QStringLiteral("N°"), 20, 1, 1, false},
                    {QStringLiteral("Date"), 35, 4, 0, false},
                    {QStringLiteral("Formule"), 115, 0, 0, true},
                    {QStringLiteral("Quantité"), 25, 8, 1, false}});
    QList<qint32> ids;
    ids.reserve(batches.size());
    for (const Batch& b : std::as_const(batches)) ids << b.idfab;
    // Takes every batch id at once. The result separates the texts found, by idfab, from the ids
    // whose lookup failed, and the row loop treats the two differently.
    const KorvaneData::Supplements supplements = KorvaneData::GetFabricationSupplements(ids, true, true);
    job.StartTable();
    KorvaneFunctions::LongWork work;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        // The name normally comes from the batch plus its prepared supplement, and a batch without
        // one gets its bare name. A batch listed in failed is looked up on its own through
        // GetFabricationName with the same two flags, so one failure does not spoil the other
        // rows.
        job.AddRow(Documents::Cells({QString::number(b.idfab), b.date,
                          !supplements.failed.contains(b.idfab) ? b.nomfab + supplements.texts.value(b.idfab)
                                                                : KorvaneData::GetFabricationName(b.nomfab, b.idfab, true, true),
                          b.quantite}),
                   0);
        // The count passed is i + 1 because the row has already been added. Returning false here
        // keeps the partly filled list from being ended and printed.
        if (stoppedAt(work, i + 1, batches.size())) return false;
    }
    job.EndTable(false);
    return true;
}

void ImprimerListeFabrications(const KorvaneMain::ListPrintJob& list) {
    Trap("AppPrint.ImprimerListeFabrications", Propagate, {list.mode, list.title, list.sql}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeFabrications(job, list)) job.EndPrinting(0, 0);
    });
}

// Reduces each product line to a small record while the query runs, then reads the clients and the
// name supplements in bulk, and lays out the rows last. The rows keep the order in which the query
// gave them.
bool LayOutListeProduits(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list) {
    // Ten years of lines: each kept as the few values its row shows, not as
    // the statement's record (a value of every column per row, held beside
    // the laid-out pages).
    struct Line {
        qint32 idproduit = 0, idclient = 0, pesee = 0, commandee = 0;
        QString wished, nomproduit;
    };
    QList<Line> lines;
    QSet<qint32> clientIds;
    // The statement gives idproduit, idclient, datesouhaitee, nomproduit,
    // quantitepesee and quantitecommandee, in that order.
    KorvaneData::ForEachRawRow(list.sql, list.params, [&](const KorvaneData::RawRow& r) {
        Line l;
        l.idproduit = wholeAt(r, 0);
        // A line without its order has no wished date: a failure, as ever.
        l.wished = KorvaneFunctions::CStr(valueAt(r, 2));
        l.idclient = wholeAt(r, 1);
        // A set, so a client with many lines is asked for only once in GetInfosIDClients.
        clientIds << l.idclient;
        l.nomproduit = ValueText(valueAt(r, 3));
        // A weight of zero counts as not weighed. The ordered quantity is converted only in that
        // case, so an unreadable one cannot fail a line that has its weight.
        l.pesee = wholeAt(r, 4);
        // The ordered quantity only stands in for a line not weighed.
        if (l.pesee == 0) l.commandee = wholeAt(r, 5);
        lines << std::move(l);
    });
    if (lines.isEmpty()) return false;
    Documents::StartDirectList(job, QStringLiteral("ListeProduits"), QStringLiteral("listeproduits"), list.mode, 2, list.title);
    Documents::AddDirectTable(job, QStringLiteral("Produits"), 9, 11,
                   {{QStringLiteral("N°"), 20, 1, 1, false},
                    {QStringLiteral("Date"), 32, 4, 0, false},
                    {QStringLiteral("Client"), 75, 0, 0, false},
                    {QStringLiteral("Formule"), 130, 0, 0, false},
                    {QStringLiteral("Quantité"), 25, 8, 1, false}});
    // What every row needs, read for all of them before the first is laid out.
    // The list's statement joins the order: its client comes with the line.
    QList<qint32> ids;
    ids.reserve(lines.size());
    for (const Line& l : std::as_const(lines)) ids << l.idproduit;
    // Clients that this lookup does not return get no entry in clientCells, and their lines fall
    // back to noClient in the row loop.
    const QHash<qint32, Clients::InfosClient> clients = Clients::GetInfosIDClients(QList<qint32>(clientIds.begin(), clientIds.end()));
    const KorvaneData::Supplements supplements = KorvaneData::GetProduitSupplements(ids, true, true);
    // Each client's cell written once, shared by all of its lines.
    const auto clientCell = [](const Clients::InfosClient& c) {
        // Puts the number last, as in "Nom, Commune [102]", unlike accountClient, which begins
        // with it.
        return c.nomclient + QStringLiteral(", ") + c.commune + QStringLiteral(" [") + c.noclient + QLatin1Char(']');
    };
    QHash<qint32, QString> clientCells;
    clientCells.reserve(clients.size());
    // Holds the finished text per client id, so a client's many lines do not each build the same
    // string again.
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) clientCells.insert(it.key(), clientCell(*it));
    const QString noClient = clientCell(Clients::InfosClient());  // a line whose order names no client

    job.StartTable();
    KorvaneFunctions::LongWork work;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const auto found = clientCells.constFind(l.idclient);
        // A wished date ending in "0000" carries no time and shows the day alone; one ending in
        // "0830" shows its time as well. The quantity is the weight if there is one, otherwise the
        // ordered figure: a weight of 0 with 1500 ordered prints the 1500. A product listed in
        // failed gets its name from a lookup of its own, as in the batch list.
        job.AddRow(Documents::Cells({QString::number(l.idproduit),
                          StrToFormat(l.wished, l.wished.right(4) == QLatin1String("0000") ? kDay : kDayTime),
                          found != clientCells.cend() ? *found : noClient,
                          !supplements.failed.contains(l.idproduit) ? l.nomproduit + supplements.texts.value(l.idproduit)
                                                                    : KorvaneData::GetProduitName(l.nomproduit, l.idproduit, true, true),
                          FormatQuantite(l.pesee != 0 ? l.pesee : l.commandee) + QStringLiteral(" kg")}),
                   0);
        // The records are plain values in memory by now, so a stop needs no closing, only the
        // false result that prevents printing.
        if (stoppedAt(work, i + 1, lines.size())) return false;
    }
    job.EndTable(false);
    return true;
}

void ImprimerListeProduits(const KorvaneMain::ListPrintJob& list) {
    Trap("AppPrint.ImprimerListeProduits", Propagate, {list.mode, list.title, list.sql}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeProduits(job, list)) job.EndPrinting(0, 0);
    });
}

namespace {

// The names of a list one per line; none when it has none.
// A comma inside a name breaks the line there too, as the list always has.
QString namesByLine(const QStringList& names) {
    // Every comma is replaced after the join, not just those the join put in: the names "A" and
    // "B,C" come out on three lines.
    return names.join(QLatin1Char(',')).replace(QLatin1Char(','), CrLf);
}

// What the formula list shows beside each formula's own row, read for all
// the listed formulas a slice at a time, not once per formula.
struct FormulaRefs {
    // All three are keyed by idformule. A formula without depots or cdcs simply has no entry
    // there, while an entry in titles always has three texts in a fixed order: complement,
    // directions for use, manufacturing family.
    QHash<qint32, QStringList> depots, cdcs, titles;
    QHash<qint32, QString> compoDates;  // of the latest composition
};

// Runs four statements per slice of ids: depots, cdcs, the three titles and the latest composition
// date. The results go into hashes, so the order of the slices has no effect on the order of the
// printed list, which follows the formulas themselves.
FormulaRefs formulaRefs(const QList<qint32>& ids) {
    FormulaRefs refs;
    // The non-NULL names of each formula's linked rows (each row once), in the order of their id.
    const auto names = [](const QString& sql, QHash<qint32, QStringList>& into) {
        KorvaneData::RecordSet rs = OpenReq(sql);
        for (; !rs.Eof(); rs.MoveNext())
            if (const QVariant v = rs.Field(2); !v.isNull()) into[whole(rs, QStringLiteral("idformule"))] << ValueText(v);
        CloseRs(rs);
    };
    for (const QString& slice : KorvaneData::IdSlices(ids)) {
        names(QStringLiteral("SELECT DISTINCT fd.idformule, d.iddepot, d.nomdepot FROM formule_depot fd "
                             "JOIN depot d ON d.iddepot = fd.iddepot WHERE fd.idformule IN (") +
                  slice + QStringLiteral(") ORDER BY d.iddepot;"),
              refs.depots);
        names(QStringLiteral("SELECT DISTINCT fc.idformule, c.idcdc, c.titrecdc FROM formule_cdc fc "
                             "JOIN cdc c ON c.idcdc = fc.idcdc WHERE fc.idformule IN (") +
                  slice + QStringLiteral(") ORDER BY c.idcdc;"),
              refs.cdcs);
        // The LEFT JOINs keep a formula that lacks a complement, directions or a family; an inner
        // join would drop its row and lose the other titles with it.
        KorvaneData::RecordSet titles = OpenReq(QStringLiteral("SELECT f.idformule, cpm.titrecomplement, me.titremodeemploi, ff.nomfamille FROM formule f "
                                                      "LEFT JOIN complement cpm ON f.idcomplement = cpm.idcomplement "
                                                      "LEFT JOIN modeemploi me ON f.idmodeemploi = me.idmodeemploi "
                                                      "LEFT JOIN fab_famille ff ON f.idfabfamille = ff.idfabfamille "
                                                      "WHERE f.idformule IN (") +
                                       slice + QStringLiteral(");"));
        for (; !titles.Eof(); titles.MoveNext())
            refs.titles.insert(whole(titles, QStringLiteral("idformule")),
                               {text(titles, QStringLiteral("titrecomplement")), text(titles, QStringLiteral("titremodeemploi")),
                                text(titles, QStringLiteral("nomfamille"))});
        CloseRs(titles);
        // The latest composition is the one with the highest idformulecompo, not the one with the
        // latest date: if composition 12 is dated May and 15 is dated March, the March date is
        // shown. A formula without compositions returns no row and ends up with an empty date
        // text.
        KorvaneData::RecordSet compos = OpenReq(QStringLiteral("SELECT fc.idformule, fc.dateheureformule FROM formule_compo fc "
                                                      "JOIN (SELECT idformule, MAX(idformulecompo) AS idlast FROM formule_compo "
                                                      "WHERE idformule IN (") +
                                       slice + QStringLiteral(") GROUP BY idformule) last ON fc.idformulecompo = last.idlast;"));
        for (; !compos.Eof(); compos.MoveNext())
            refs.compoDates.insert(whole(compos, QStringLiteral("idformule")), text(compos, QStringLiteral("dateheureformule")));
        CloseRs(compos);
    }
    return refs;
}

}  // namespace

// Copies the formulas out of the query, reads what belongs to them with formulaRefs, then writes
// one row each. Unlike the other layouts that take a ListPrintJob, it beeps when there is nothing
// to list, and its row loop has no stop by the user.
bool LayOutListeFormules(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list) {
    KorvaneData::RecordSet rs = OpenReq(list.sql, list.params);
    if (rs.Eof()) {
        CloseRs(rs);
        KorvaneFunctions::DoBeep();
        return false;
    }
    struct Formula {
        qint32 idformule;
        QString nomformule, echangeformule, codeformulation;
    };
    QList<Formula> formulas;
    QList<qint32> ids;
    for (; !rs.Eof(); rs.MoveNext()) {
        formulas << Formula{whole(rs, QStringLiteral("idformule")), text(rs, QStringLiteral("nomformule")),
                            text(rs, QStringLiteral("echangeformule")), text(rs, QStringLiteral("codeformulation"))};
        ids << formulas.last().idformule;
    }
    // Everything the rows need has been copied into formulas, so the recordset can be closed
    // before formulaRefs opens its own.
    CloseRs(rs);
    const FormulaRefs refs = formulaRefs(ids);
    Documents::StartDirectList(job, QStringLiteral("ListeFormules"), QStringLiteral("listeformules_") + Documents::FileStamp(), list.mode, 2,
                    list.title, true, false);
    Documents::AddDirectTable(job, QStringLiteral("Formules"), 8, 10,
                   {{QStringLiteral("N°"), 16, 1, 1, false},
                    {QStringLiteral("Formule"), 66, 0, 0, true},
                    {QStringLiteral("Echg"), 14, 0, 2, false},
                    {QStringLiteral("Dépôts"), 31, 0, 0, true},
                    {QStringLiteral("CDC"), 35, 0, 0, true},
                    {QStringLiteral("Compl."), 25, 0, 0, false},
                    {QStringLiteral("M. emploi."), 25, 0, 0, false},
                    {QStringLiteral("Fam. fab."), 30, 0, 0, false},
                    {QStringLiteral("Code form."), 26, 0, 0, false},
                    {QStringLiteral("Date"), 19, 3, 0, false}});
    job.StartTable();
    for (const Formula& f : formulas) {
        // The default of three empty texts keeps titles[0] to titles[2] valid for a formula that
        // formulaRefs did not find; a plain empty list would be indexed out of bounds.
        const QStringList titles = refs.titles.value(f.idformule, QStringList(3));
        // The exchange column shows an X only when the stored text is exactly "1"; any other value
        // leaves the cell empty.
        job.AddRow(Documents::Cells({QString::number(f.idformule), f.nomformule,
                          f.echangeformule == QLatin1String("1") ? QStringLiteral("X") : QString(),
                          namesByLine(refs.depots.value(f.idformule)), namesByLine(refs.cdcs.value(f.idformule)), titles[0],
                          titles[1], titles[2], f.codeformulation, StrToFormat(refs.compoDates.value(f.idformule), kDay)}),
                   0);
    }
    job.EndTable(false);
    return true;
}

void ImprimerListeFormules(const KorvaneMain::ListPrintJob& list) {
    Trap("AppPrint.ImprimerListeFormules", Propagate, {list.mode, list.title, list.sql}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeFormules(job, list)) job.EndPrinting(0, 0);
    });
}

// Sums the ordered quantity of each raw material over the given product lines and prints one row
// per material with a grand total. An empty idproduits becomes IN (NULL), which yields no group,
// so the function returns false before anything is started.
bool LayOutListeMP(ClsKorvanePrint& job, const QString& mode, const QString& title, const QList<qint32>& idproduits) {
    QVariantList params;
    // Has to run before OpenReq, because it fills params as well as returning the marks.
    const QString lines = listMarks(idproduits, params);
    // Each raw material with its sum over the lines, in one statement.
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT mp.idmp, mp.nommp, SUM(cmp.quantitecommandemp) AS somme FROM mp "
                                              "JOIN commande_mp cmp ON cmp.idmp = mp.idmp WHERE cmp.idproduit IN (") +
                                   lines + QStringLiteral(") GROUP BY mp.idmp, mp.nommp ORDER BY mp.nommp;"),
                               params);
    if (rs.Eof()) {
        CloseRs(rs);
        return false;
    }
    Documents::StartDirectList(job, QStringLiteral("ListeMP"), QStringLiteral("listemp_") + Documents::FileStamp(), mode, 1, title);
    Documents::AddDirectTable(job, QStringLiteral("Matières premières"), 10, 12,
                   {{QStringLiteral("N° MP"), 20, 1, 1, false},
                    {QStringLiteral("Nom MP"), 80, 0, 0, false},
                    {QStringLiteral("Quantite"), 30, 8, 1, false}});
    job.StartTable();
    qint64 total = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 idmp = whole(rs, QStringLiteral("idmp"));
        // The database's sum is turned into a whole number for each material, and the total below
        // adds these same whole numbers, so it agrees with the rows as listed.
        const qint32 q = KorvaneFunctions::CLng(KorvaneFunctions::CDbl(rs.Field(QStringLiteral("somme"))));
        // Materials whose sum comes to zero are left out. If that removes all of them, the list
        // still prints, with the total row alone.
        if (q == 0) continue;
        addChecked(total, q);
        job.AddRow(Documents::Cells({QString::number(idmp), text(rs, QStringLiteral("nommp")), FormatQuantite(q)}), 0);
    }
    // The two empty cells stand under the number and the name, which puts the total in the
    // quantity column.
    job.AddRow(Documents::Cells({QString(), QString(), FormatQuantite(total)}), 0);
    job.EndTable(false);
    CloseRs(rs);
    return true;
}

void ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& idproduits) {
    QStringList ids;
    // The joined text serves only as an argument for Trap; the layout receives the original list
    // of ids.
    for (qint32 id : idproduits) ids << QString::number(id);
    Trap("AppPrint.ImprimerListeMP", Propagate, {mode, title, ids.join(QLatin1Char(','))}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeMP(job, mode, title, idproduits)) job.EndPrinting(0, 0);
    });
}

}  // namespace Reports
