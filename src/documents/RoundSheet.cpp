/*
 * Prints the delivery sheet of one trip: a heading with driver, truck and next trip, then a table
 * with a row for each order line and for each compartment left empty. The lines are walked twice.
 * The first pass collects their identifiers, from which the clients, batches, silos and product
 * supplements are read together; the second builds the rows from those lookups. Both passes must
 * see the rows in the same order, and the sorting by compartment is what lets the gaps be found.
 * The printing function wraps this layout and is registered as a command target.
 */
#include "documents/RoundSheet.h"

#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/Platform.h"
#include "clients/ClientRecord.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

namespace {
using KorvaneFunctions::CrLf;

QVariantList cells(const QStringList& texts) { return QVariantList(texts.begin(), texts.end()); }

const QString kRoundTemplate = QStringLiteral("Printer\\planning.dat");
// The parts in quotes are literal text, and minutes are "nn" because "mm" is the month: the time
// reads like 14h05.
const QString kShortDate = QStringLiteral("ddd dd/mm \"à\" hh\"h\"nn");
// Must equal the number of cells roundLineRow returns, so that empty compartments and order lines
// fill the same columns.
constexpr int kCells = 10;

QString fieldText(const KorvaneData::RecordSet& rs, const char* field) { return ValueText(rs.Field(QString::fromLatin1(field))); }

// Fills only the compartment column, index 1, where roundLineRow puts its number too. The caller
// chooses what follows the number: nothing for a gap between lines, a line break for the
// compartments after the last line.
void addEmptyCompartment(ClsKorvanePrint& job, qint32 nocase, const QString& after) {
    QStringList row(kCells);
    row[1] = QString::number(nocase) + after;
    job.AddRow(cells(row), 0);
}

// What the trip's lines need besides their own columns, read for all of them at once.
struct TripLookups {
    QHash<qint32, Clients::InfosClient> clients;  // by the line's idclient
    QHash<qint32, QStringList> tels;                      // by client
    // A line without any batch has no entry at all, rather than an empty list; readLookups depends
    // on this to tell the two kinds of line apart.
    QHash<qint32, QList<qint32>> batches;                 // by line, in the order they were allotted
    QHash<qint32, QString> batchSilos;                    // by batch
    QHash<qint32, QString> lineSilos;                     // by line delivered as raw material
    KorvaneData::Supplements supplements;                 // by line
    QSet<qint32> stno, doubleSample;                      // clients
};

// Reads for the whole trip what would otherwise take several queries per line. The batches have to
// come first, since they decide which lines take their silo from a batch and which from the raw
// material.
TripLookups readLookups(const QList<qint32>& lines, const QList<qint32>& lineClients) {
    using KorvaneData::ForEachIdSlice;
    TripLookups l;
    l.clients = Clients::GetInfosIDClients(lineClients);
    // A line whose client is not found reads as client 0, as the record does.
    QList<qint32> clients;
    for (qint32 id : lineClients) clients << l.clients.value(id).idclient;
    l.tels = Clients::GetClientTelLines(clients);
    ForEachIdSlice(lines, QStringLiteral("SELECT idproduit, idfab FROM commande_fab WHERE idproduit IN (%IDS%) ORDER BY idproduit, idcommandefab;"),
                   {}, [&](const KorvaneData::RecordSet& rs) {
                       // Leaving before the [] below matters, because [] creates the entry: a line
                       // with only NULL batches would otherwise count as batched and lose its raw
                       // material silo.
                       if (rs.Field(1).isNull()) return;
                       QList<qint32>& mine = l.batches[KorvaneFunctions::CLng(rs.Field(0))];
                       // A batch allotted twice to the same line is kept once, at its first place.
                       if (const qint32 idfab = KorvaneFunctions::CLng(rs.Field(1)); !mine.contains(idfab)) mine << idfab;
                   });
    QList<qint32> fabs, unbatched;
    // A batch shared by several lines enters the list more than once, which does no harm: its silo
    // is stored under the same key again.
    for (qint32 id : lines) {
        if (l.batches.contains(id))
            fabs << l.batches.value(id);
        else
            unbatched << id;
    }
    ForEachIdSlice(fabs, QStringLiteral("SELECT idfab, siloattente FROM fab WHERE idfab IN (%IDS%);"), {},
                   [&](const KorvaneData::RecordSet& rs) { l.batchSilos.insert(KorvaneFunctions::CLng(rs.Field(0)), fieldText(rs, "siloattente")); });
    ForEachIdSlice(unbatched, QStringLiteral("SELECT idproduit, siloattente FROM commande_mp_produit WHERE idproduit IN (%IDS%);"), {},
                   [&](const KorvaneData::RecordSet& rs) { l.lineSilos.insert(KorvaneFunctions::CLng(rs.Field(0)), fieldText(rs, "siloattente")); });
    l.supplements = KorvaneData::GetProduitSupplements(lines, true, false);
    const auto clientSet = [&](const QString& sql, const QVariantList& params, QSet<qint32>& out) {
        ForEachIdSlice(clients, sql, params, [&](const KorvaneData::RecordSet& rs) { out.insert(KorvaneFunctions::CLng(rs.Field(0))); });
    };
    // With an identifier of 0 or less the query is skipped, the set stays empty and the matching
    // column is blank for the whole trip.
    if (KorvaneData::IDCDCSTNO > 0)
        clientSet(QStringLiteral("SELECT DISTINCT idclient FROM client_cdc WHERE idcdc = ? AND idclient IN (%IDS%);"),
                  {KorvaneData::IDCDCSTNO}, l.stno);
    // Takes the clients having at least one terms sheet marked for a double sample; the set makes
    // a client found through several slices count once.
    clientSet(QStringLiteral("SELECT DISTINCT idclient FROM client_cdc WHERE idclient IN (%IDS%) AND idcdc IN "
                             "(SELECT DISTINCT idcdc FROM cdc WHERE doubleechantillon = '1');"),
              {}, l.doubleSample);
    return l;
}

// The address and the delivery instructions are left out with their line breaks when empty, while
// the line with postcode and town is put in regardless. The instructions come last, set off by a
// blank line.
QString clientCell(const Clients::InfosClient& client, const TripLookups& l) {
    QString cell = client.nomclient;
    if (!client.adresse.isEmpty()) cell += CrLf + client.adresse;
    cell += CrLf + client.codepostal + QLatin1Char(' ') + client.commune;
    for (const QString& tel : l.tels.value(client.idclient)) cell += CrLf + tel;
    if (!client.consignesliv.isEmpty()) cell += CrLf + CrLf + client.consignesliv;
    return cell;
}

// The waiting silos of the line's batches, or of its raw material delivered as such.
QString waitingSilo(const QList<qint32>& batches, qint32 idproduit, const TripLookups& l) {
    if (batches.isEmpty()) return l.lineSilos.contains(idproduit) ? l.lineSilos.value(idproduit) : QString();
    // Sorted on a copy, so the silos follow the batch numbers while the batch column keeps the
    // order of allotment. Batches 12 and 9 in silos B2 and A1 give "A1,B2"; if both wait in A1 it
    // is named once.
    QList<qint32> sorted = batches;
    std::sort(sorted.begin(), sorted.end());
    QStringList silos;
    for (qint32 idfab : sorted)
        if (const QString s = l.batchSilos.value(idfab); !s.isEmpty() && !silos.contains(s)) silos << s;
    return silos.join(QLatin1Char(','));
}

// Builds the ten cells of one order line, in the order of the table's columns. The record set must
// stand on that line, and the client must be the record found for it, since the lookups by client
// use that record's identifier.
QStringList roundLineRow(const KorvaneData::RecordSet& line, const Clients::InfosClient& client, const QString& limiteSacBig,
                    const TripLookups& l) {
    const qint32 idproduit = KorvaneFunctions::CLng(line.Field(QStringLiteral("idproduit")));
    const QList<qint32> batches = l.batches.value(idproduit);
    QStringList batchTexts;
    for (qint32 idfab : batches) batchTexts << QString::number(idfab);

    const qint32 pesee = KorvaneFunctions::CLng(line.Field(QStringLiteral("quantitepesee")));
    // The weighed quantity wins as soon as it is not zero; until then the ordered one is printed.
    const qint32 quantite = pesee != 0 ? pesee : KorvaneFunctions::CLng(line.Field(QStringLiteral("quantitecommandee")));
    // With a limit of 100, a bag weight of 100 prints as "(sac 100 kg)" and 101 as "(BB 101 kg)",
    // since the limit itself still counts as a bag. A weight of 0 adds nothing.
    const qint32 sac = KorvaneFunctions::CLng(line.Field(QStringLiteral("quantitesac")));
    QString bagging;
    // The limit is read as a number only when a line is bagged.
    if (sac != 0)
        bagging = (sac > KorvaneFunctions::CLng(limiteSacBig) ? QStringLiteral(" (BB ") : QStringLiteral(" (sac ")) + QString::number(sac) +
                  QStringLiteral(" kg)");
    const QString nomproduit = fieldText(line, "nomproduit");
    // Supplements were read for all lines together; a line listed as failed there has its name
    // asked for again by itself. The character after "lot" is a no-break space, which keeps the
    // word and its number on one printed line.
    QString product = (!l.supplements.failed.contains(idproduit) ? nomproduit + l.supplements.texts.value(idproduit)
                                                                  : KorvaneData::GetProduitName(nomproduit, idproduit, true, false)) +
                      QStringLiteral(" (lot") + QChar(0x00A0) + QString::number(idproduit) + QLatin1Char(')') + CrLf +
                      QString::number(quantite) + QStringLiteral(" kg") + bagging;
    if (const QString silo = fieldText(line, "silolivraison"); !silo.isEmpty()) product += QStringLiteral(" dans ") + silo;

    // Loading and delivery order are printed only when above 0, so a line not yet ranked shows an
    // empty cell instead of a zero.
    const qint32 chargement = KorvaneFunctions::CLng(line.Field(QStringLiteral("ordrechargement")));
    const qint32 livraison = KorvaneFunctions::CLng(line.Field(QStringLiteral("ordrelivraison")));
    QString route = client.itineraire;
    // A route written wholly in capitals is put in lower case, and mixed case is kept: "NORD 2"
    // becomes "nord 2", "Nord 2" stays.
    if (route == route.toUpper()) route = route.toLower();
    return {clientCell(client, l),
            fieldText(line, "nocase") + CrLf,
            product,
            waitingSilo(batches, idproduit, l),
            chargement > 0 ? QString::number(chargement) : QString(),
            livraison > 0 ? QString::number(livraison) : QString(),
            batchTexts.join(CrLf),
            route,
            l.stno.contains(client.idclient) ? QStringLiteral("o") : QString(),
            l.doubleSample.contains(client.idclient) ? QStringLiteral("o") : QString()};
}

}  // namespace

// Returns false, with the job not started, when the trip does not exist. On true the job is filled
// but still open, and the caller has to end it.
bool LayOutPlanningLivraison(ClsKorvanePrint& job, qint32 idplanning, const QString& mode) {
    // The left join keeps a trip without a matching truck, so such a trip gets past the test below
    // and is met again where the compartment count is read.
    KorvaneData::RecordSet trip =
        OpenReq(QStringLiteral("SELECT * FROM planning NATURAL LEFT JOIN camion WHERE idplanning = ?;"), {idplanning});
    if (trip.Eof()) {
        CloseRs(trip);
        return false;
    }
    job.SetOutputFileName(QStringLiteral("planning_") + QString::number(idplanning));
    job.StartPrinting(QStringLiteral("PlanningLivraison"), kRoundTemplate, mode, QString());
    job.NewPage();
    // Empty on purpose: AjouterInfosModele then uses the site's default model.
    QString model;
    AjouterInfosModele(job, model);

    const QString chauffeur = fieldText(trip, "nomchauffeur");
    const QString dateheure = fieldText(trip, "dateheureplanning");
    job.AddVariable(QStringLiteral("NOPLANNING"), QString::number(idplanning));
    job.AddVariable(QStringLiteral("DATEHEUREPLANNING"),
                    KorvaneData::StrToFormat(dateheure, QStringLiteral("dddd dd mmmm yyyy hh\"h\"nn")));
    job.AddVariable(QStringLiteral("DATEHEUREIMPRESSION"), KorvaneFunctions::Format(KorvaneFunctions::SysClock().now(), kShortDate));
    job.AddVariable(QStringLiteral("CHAUFFEUR"), chauffeur);
    job.AddVariable(QStringLiteral("CAMION"), KorvaneData::GetCamionName(KorvaneFunctions::CLng(trip.Field(QStringLiteral("idcamion")))));

    // The driver's next trip is the earliest one after this one.
    KorvaneData::RecordSet next = OpenReq(QStringLiteral("SELECT dateheureplanning FROM planning WHERE nomchauffeur = ? AND "
                                                "dateheureplanning > ? ORDER BY dateheureplanning LIMIT 1;"),
                                 {chauffeur, dateheure});
    job.AddVariable(QStringLiteral("PROCHAINELIVRAISON"),
                    next.Eof() ? QString()
                               : QStringLiteral("Prochaine livraison le ") +
                                     KorvaneData::StrToFormat(next.Field(QStringLiteral("dateheureplanning")), kShortDate));
    CloseRs(next);

    job.ParseText(kRoundTemplate, QStringLiteral("Infos"));
    job.ParseTable(kRoundTemplate, QStringLiteral("Liste"));
    job.StartTable();

    const QString limiteSacBig = KorvaneData::GetBaseOption(QStringLiteral("LimiteSacBig"), QString());
    // The sorting by compartment is required by the second loop, which finds empty compartments by
    // comparing each number with the one before.
    KorvaneData::RecordSet lines = OpenReq(
        QStringLiteral("SELECT commande_planning.*, commande_produit.*, commande.idclient FROM commande_planning "
                       "NATURAL LEFT JOIN commande_produit NATURAL LEFT JOIN commande "
                       "WHERE commande_planning.idplanning = ? ORDER BY commande_planning.nocase;"),
        {idplanning});
    // A trip whose truck is gone has no compartment count: that is a failure.
    const qint32 nbcases = KorvaneFunctions::CLng(trip.Field(QStringLiteral("nbcases")));
    // The two lists run parallel to the rows: entry i belongs to row i, and the second loop relies
    // on this when it takes the client by index.
    QList<qint32> lineIds, lineClients;
    for (; !lines.Eof(); lines.MoveNext()) {
        lineIds << KorvaneFunctions::CLng(lines.Field(QStringLiteral("idproduit")));
        lineClients << KorvaneFunctions::CLng(lines.Field(QStringLiteral("idclient")));
    }
    const TripLookups lookups = readLookups(lineIds, lineClients);
    // The first pass left the record set at its end; without going back the second loop would
    // print no line at all.
    lines.MoveFirst();
    // The last compartment already on the sheet. With 6 compartments and lines in 2, 2 and 5, the
    // rows are 1 empty, 2, 2, 3 empty, 4 empty, 5, and then 6 empty. Starting from 0 is what makes
    // an unused first compartment appear.
    qint32 last = 0;
    for (int i = 0; !lines.Eof(); lines.MoveNext(), ++i) {
        const Clients::InfosClient client = lookups.clients.value(lineClients[i]);
        const qint32 nocase = KorvaneFunctions::CLng(lines.Field(QStringLiteral("nocase")));
        while (nocase > last + 1) addEmptyCompartment(job, ++last, QString());
        // A second line in the same compartment leaves this unchanged, so it adds its own row and
        // no empty one.
        last = nocase;
        job.AddRow(cells(roundLineRow(lines, client, limiteSacBig, lookups)), 0);
    }
    CloseRs(lines);
    while (last < nbcases) addEmptyCompartment(job, ++last, CrLf);
    job.EndTable(false);
    CloseRs(trip);
    return true;
}

// Beeps once and prints nothing when the trip does not exist. A failure is passed up by the trap
// and skips EndPrinting, the last step of a complete sheet.
void ImprimerPlanningLivraison(qint32 idplanning, const QString& mode) {
    Trap("AppPrint.ImprimerPlanningLivraison", Propagate, {idplanning, mode}, [&] {
        ClsKorvanePrint job;
        if (!LayOutPlanningLivraison(job, idplanning, mode)) {
            KorvaneFunctions::DoBeep();
            return;
        }
        job.EndPrinting(0, 0);
    });
}

// Ties the command target to the printing function, so that a caller can ask for the sheet through
// the registry without knowing this code. It has to run before the target is first used.
void InstallRoundSheet() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ImprimerPlanningLivraison,
                             [](qint32 idplanning, const QString& mode) { ImprimerPlanningLivraison(idplanning, mode); });
}

}  // namespace Documents
