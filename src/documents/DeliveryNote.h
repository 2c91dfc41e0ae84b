#pragma once
// The delivery note ("BonLivraison"): one print job holding the copies asked
// by a mask (1 manufacturer, 2 trade, 4 client, 8 one client copy per order
// line given), each with its header, the client's address block, the table of
// the order lines and the closing text, laid out by the template file of a
// print model ("Printer\" + fichierbl).
#include "clients/ClientRecord.h"
#include "data/RecordSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class ClsKorvanePrint;

namespace Documents {

// Copy kinds, one bit each in a copy mask.
enum ExemplaireBL : qint32 { ExFabricant = 1, ExNegoce = 2, ExClient = 4, ExClientProduit = 8 };

// The bl row as the note's parts read it.
struct NoteBL {
    qint32 idbl = 0;
    qint32 idplanning = 0;
    qint32 idclient = 0;
    QVariant dateheurebl;
};

// The caption of a copy kind (variable EXEMPLAIRE).
QString LibelleExemplaire(qint32 kind);

// ---- Lines ---------------------------------------------------------------------

// The rows of one copy's table, five cells each: line number, designation,
// tares, gross weights, net quantity. Kinds 1, 2 and 4 list the client's lines
// on the note's trip; kind 8 the one order line given.
QList<QStringList> LignesBL(const NoteBL& note, qint32 kind, qint32 idproduit, bool detailMP);
// Section "Produits" of the template, its rows, and the position below the
// table in whole millimetres.
qint32 AjouterLignesBL(ClsKorvanePrint& job, const QString& templatePath, const NoteBL& note, qint32 kind,
                       qint32 idproduit, bool detailMP);

// ---- Closing text ---------------------------------------------------------------

// The closing text of one copy: the site's TexteFinBL, then the blocks the
// model's options switch on (some on the manufacturer copy only).
QString TexteFinBL(const KorvaneData::RecordSet& model, const NoteBL& note, const Clients::InfosClient& client, qint32 kind);
// The text, word-wrapped across the page, 5 mm under the table.
void AjouterTexteFinBL(ClsKorvanePrint& job, const QString& templatePath, const KorvaneData::RecordSet& model, const NoteBL& note,
                       const Clients::InfosClient& client, qint32 kind, qint32 position);

// ---- The note ----------------------------------------------------------------

// Lays the copies of the mask out on a new job (started, not ended); false
// when the note, its trip, its client or the model is missing (one beep; for
// a missing client a status-bar message), with nothing started. Without
// order lines no client-product copy is made.
bool LayOutBonLivraison(ClsKorvanePrint& job, qint32 idbl, const QString& nommodele, const QString& mode, qint32 masque,
                        const std::optional<QList<qint32>>& lignes, qint16 copies, const QString& docKey);
// Lays the note out and ends the job: preview in mode "A", printer in mode
// "P". A failure drops the job unprinted and is passed up.
void IntImprimerBonLivraison(qint32 idbl, const QString& nommodele, const QString& mode, qint32 masque,
                             const std::optional<QList<qint32>>& lignes, qint16 copies, const QString& docKey);

}  // namespace Documents
