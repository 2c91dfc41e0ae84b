#pragma once
// The lists of the reports laid out without a template (the direct lists):
// clients, open accounts, batches, ordered products and the raw materials of
// a set of order lines. Each Lay… lays its list out on a new job (started and
// filled, not ended) and says whether it did; each Imprimer… ends it, and
// passes a failure up with the job dropped unprinted.
#include <QString>

class ClsKorvanePrint;

namespace KorvaneMain {
struct ListPrintJob;
}  // namespace KorvaneMain

namespace Reports {

// Every client ("*") or those of one sales representative, by name. A name
// that is no representative's: a beep. No client: nothing.
bool LayOutListeClients(ClsKorvanePrint& job, const QString& mode, const QString& representative);
void ImprimerListeClients(const QString& mode, const QString& representative);

// The open contracts, exchanges or bonuses of the query (list.kind), with the
// total of what remains; grouped by representative (list.byRepresentative):
// a page, a header and a subtotal per representative, the query being sorted
// by representative first. No row: nothing.
bool LayOutListeContrats(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list);
void ImprimerListeContrats(const KorvaneMain::ListPrintJob& list);
// Opens the table of those lists: with the period for contracts.
void AddContratsTable(ClsKorvanePrint& job, const QString& name, bool withPeriod);

// The batches of the query (its columns idfab, dateheurefab, nomfab and
// quantitefab, in that order), and the order lines of the query (idproduit,
// idclient, datesouhaitee, nomproduit, quantitepesee and quantitecommandee).
// No row: nothing.
bool LayOutListeFabrications(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list);
void ImprimerListeFabrications(const KorvaneMain::ListPrintJob& list);
bool LayOutListeProduits(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list);
void ImprimerListeProduits(const KorvaneMain::ListPrintJob& list);

// The formulas of the query with their depots and cahiers des charges one per
// line, reference titles and latest composition date. No row: a beep.
bool LayOutListeFormules(ClsKorvanePrint& job, const KorvaneMain::ListPrintJob& list);
void ImprimerListeFormules(const KorvaneMain::ListPrintJob& list);

// The raw materials ordered on the order lines (a list of idproduit, bound
// one by one) with their kilograms and a total; those adding up to 0 are
// left out. No raw material: nothing.
bool LayOutListeMP(ClsKorvanePrint& job, const QString& mode, const QString& title, const QList<qint32>& idproduits);
void ImprimerListeMP(const QString& mode, const QString& title, const QList<qint32>& idproduits);

}  // namespace Reports
