/*
 * Lays out the delivery notes that a query selects as one table and prints it. The query's rows
 * are walked twice: the first pass gathers the trips, so that the order lines can be read in bulk,
 * and the second adds one table row per note. What the rows share travels in a single NoteLines,
 * whose model prefixes are filled as the rows ask for them. Layout and printing are separate
 * steps: LayOutListeBL leaves the job open, and ImprimerListeBL ends it when there was something
 * to list.
 */
#include "documents/DeliveryNoteList.h"

#include "base/TextUtils.h"
#include "documents/DirectList.h"
#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"
#include "shell/CommandRegistry.h"

#include <QHash>
#include <QSet>
#include <utility>

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Documents {

namespace {

using KorvaneFunctions::CrLf;

// The order lines of every listed note's trip, read at once: by trip and
// client, in line order.
struct NoteLines {
    // quantite is already the figure to show, the weighed or the ordered one; idproduit is kept to
    // look up the supplement of the name.
    struct Line {
        qint32 idproduit;
        QString nomproduit;
        qint32 quantite;
    };
    // The client is part of the key because one trip can carry the lines of several clients, and a
    // note shows its own client's alone.
    QHash<std::pair<qint32, qint32>, QList<Line>> byTripAndClient;
    KorvaneData::Supplements supplements;
    // An empty prefix is stored as well, so a model without one is not queried again for the next
    // note.
    QHash<QString, QString> modelPrefixes;  // by print model, read once each
};

// Reads the lines slice by slice, then the name supplements in one call for the products kept. Two
// notes on one trip put that trip in the list twice; the set of seen pairs outlives the slices, so
// a line is still kept once.
NoteLines readNoteLines(const QList<qint32>& trips) {
    NoteLines n;
    QSet<std::pair<qint32, qint32>> seen;
    QList<qint32> ids;
    KorvaneData::ForEachIdSlice(
        trips,
        QStringLiteral("SELECT cpl.idplanning, cp.idproduit, cp.nomproduit, cp.quantitepesee, cp.quantitecommandee, commande.idclient "
                       "FROM commande_planning cpl JOIN commande_produit cp ON cp.idproduit = cpl.idproduit "
                       "JOIN commande ON cp.idcommande = commande.idcommande "
                       "WHERE cpl.idplanning IN (%IDS%) ORDER BY cpl.idplanning, cp.idproduit;"),
        {}, [&](const KorvaneData::RecordSet& rs) {
            const QVariant idclient = rs.Field(5);
            // An order without a client cannot match a note, whose lines are looked up by trip and
            // client.
            if (idclient.isNull()) return;
            const qint32 idplanning = KorvaneFunctions::CLng(rs.Field(0));
            const qint32 idproduit = KorvaneFunctions::CLng(rs.Field(1));
            // A line loaded twice on a trip is listed once.
            if (seen.contains({idplanning, idproduit})) return;
            seen.insert({idplanning, idproduit});
            const qint32 pesee = KorvaneFunctions::CLng(rs.Field(3));
            // The weighed quantity wins unless it is 0: weighed 2980 and ordered 3000 lists 2980,
            // weighed 0 and ordered 3000 lists 3000.
            n.byTripAndClient[{idplanning, KorvaneFunctions::CLng(idclient)}]
                << NoteLines::Line{idproduit, ValueText(rs.Field(2)), pesee != 0 ? pesee : KorvaneFunctions::CLng(rs.Field(4))};
            ids << idproduit;
        });
    n.supplements = KorvaneData::GetProduitSupplements(ids, true, true);
    return n;
}

// Builds prefix, note id, dash, trip id: with the depot prefix "D", note 120 on trip 45 becomes
// "D120-45", and a print model with the prefix "M" makes it "M120-45".
QString noteNumber(const KorvaneData::RecordSet& note, NoteLines& n) {
    // A note whose trip has no depot has no prefix at all: a failure, as ever.
    QString prefix = KorvaneFunctions::CStr(note.Field(QStringLiteral("prefixedepot")));
    const QString file = ValueText(note.Field(QStringLiteral("fichierbl")));
    auto model = n.modelPrefixes.constFind(file);
    // A model met for the first time is opened, its prefix stored under its file name and the
    // recordset closed; an unknown model counts as an empty prefix.
    if (model == n.modelPrefixes.cend()) {
        KorvaneData::RecordSet rs = OuvrirModele(file);
        model = n.modelPrefixes.insert(file, rs.Eof() ? QString() : ValueText(rs.Field(QStringLiteral("prefixebl"))));
        CloseRs(rs);
    }
    // The depot's prefix has been read before this choice, so its absence fails even for a model
    // that would replace it.
    if (!model->isEmpty()) prefix = *model;
    return prefix + QString::number(KorvaneFunctions::CLng(note.Field(QStringLiteral("idbl")))) + QLatin1Char('-') +
           QString::number(KorvaneFunctions::CLng(note.Field(QStringLiteral("idplanning"))));
}

// Gives the five cells in the order of the columns that LayOutListeBL declares; a change in one
// has to be made in the other.
QStringList noteRow(const KorvaneData::RecordSet& note, NoteLines& n) {
    const QString number = noteNumber(note, n);
    QStringList products, quantities;
    const qint32 idplanning = KorvaneFunctions::CLng(note.Field(QStringLiteral("idplanning")));
    const qint32 idclient = KorvaneFunctions::CLng(note.Field(QStringLiteral("idclient")));
    // A trip and client without lines gives an empty list here: the note keeps its row, with the
    // last two cells blank.
    for (const NoteLines::Line& line : n.byTripAndClient.value({idplanning, idclient})) {
        // The supplement read in bulk is appended to the name; a product whose bulk read failed
        // has its name asked for singly instead.
        products << (!n.supplements.failed.contains(line.idproduit)
                         ? line.nomproduit + n.supplements.texts.value(line.idproduit)
                         : KorvaneData::GetProduitName(line.nomproduit, line.idproduit, true, true));
        // The no-break space keeps the figure and its unit together when the cell wraps.
        quantities << Manufacturing::FormatQuantite(line.quantite) + QChar(0x00A0) + QStringLiteral("kg");
    }
    return {number,
            KorvaneData::StrToFormat(note.Field(QStringLiteral("dateheurebl")), QStringLiteral("dd/mm/yyyy Hh:Nn")),
            QLatin1Char('[') + ValueText(note.Field(QStringLiteral("noclient"))) + QStringLiteral("] ") +
                ValueText(note.Field(QStringLiteral("nomclient"))) + QStringLiteral(", ") +
                ValueText(note.Field(QStringLiteral("commune"))),
            products.join(CrLf), quantities.join(CrLf)};
}

}  // namespace

bool LayOutListeBL(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list) {
    KorvaneData::RecordSet notes = OpenReq(list.sql, list.params);
    // Tested before the job is started, so an empty query leaves the job untouched for the caller.
    if (notes.Eof()) {
        CloseRs(notes);
        return false;
    }
    StartDirectList(job, QStringLiteral("ListeBL"), QStringLiteral("listebl"), list.mode, 2, list.title);
    // 285 mm on a page of 283: the last column runs 2 mm into the margin, as it always has.
    AddDirectTable(job, QStringLiteral("Bons de livraison"), 9, 11,
                   {{QStringLiteral("N°"), 35, 0, 0, false},
                    {QStringLiteral("Date"), 32, 4, 0, false},
                    {QStringLiteral("Client"), 78, 0, 0, false},
                    {QStringLiteral("Formule"), 115, 0, 0, false},
                    {QStringLiteral("Quantités"), 25, 0, 1, true}});
    QList<qint32> trips;
    for (; !notes.Eof(); notes.MoveNext()) trips << KorvaneFunctions::CLng(notes.Field(QStringLiteral("idplanning")));
    NoteLines lines = readNoteLines(trips);
    // The first pass ran to the end of the recordset; without going back to the start, the second
    // would add no row.
    notes.MoveFirst();
    job.StartTable();
    for (; !notes.Eof(); notes.MoveNext()) job.AddRow(Cells(noteRow(notes, lines)), 0);
    job.EndTable(false);
    CloseRs(notes);
    return true;
}

void ImprimerListeBL(const KorvaneMain::ListPrintJob& list) {
    // The job lives inside the trapped block, so a failure during layout leaves it before
    // EndPrinting is reached.
    Trap("AppPrint.ImprimerListeBL", Propagate, {list.mode, list.title, list.sql}, [&] {
        ClsKorvanePrint job;
        if (LayOutListeBL(job, list)) job.EndPrinting(0, 0);
    });
}

void InstallDeliveryNoteList() {
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ImprimerListeBL, [](const KorvaneMain::ListPrintJob& list) { ImprimerListeBL(list); });
}

}  // namespace Documents
