#pragma once
// What the planning board's commands change: orders and trips deleted when
// empty, delivery notes not to invoice, batches put into or taken out of a
// depot's stock, the sale price of a line.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Planning {

qint32 NbLignesCommande(qint32 idcommande);
// Deletes the order while it has no line, checked again with its row locked
// (the board checked before the user confirmed); else nothing is deleted and
// the refusal says why. Trips go through Manufacturing::SupprimerPlanning.
enum class RefusCommande { Aucune, NonVide, Disparue };
RefusCommande SupprimerCommande(qint32 idcommande);
QString MessageRefusSuppressionCommande(RefusCommande refus);
// The whole delivery note leaves the notes to invoice. No when it had left
// them already (invoiced, or marked, by another workstation meanwhile):
// nothing is written then (MessageBLDejaSorti).
bool NePasFacturer(qint32 idbl);
QString MessageBLDejaSorti();

// The distinct batches allocated to an order line, in number order.
QList<qint32> FabsDuProduit(qint32 idproduit);
// Yes when every line has at least 1 kg ordered not yet allocated to batches.
bool ResteAFabriquer(const QList<qint32>& idproduits);

// The line's delivery silo, "" when none.
QString SiloLivraison(qint32 idproduit);
// The batches of a delivered transfer line move to its destination depot and
// waiting silo, the line loses its allocations and each batch's allocated
// quantity is recomputed, in one transaction. No when the line has no
// destination depot or no batch (nothing written).
bool MettreEnStock(qint32 idproduit, const QString& silo);
// The batches' remaining stock goes to 0; their count. `restants`: each
// batch's stock left as the tab listed it, read again under the batches'
// locks (key order): a batch deleted, or given to a line or weighed meanwhile,
// refuses the whole action (MessageStockFabChange), nothing written.
int EnleverDuStock(const QList<std::pair<qint32, qint64>>& restants);
QString MessageStockFabChange();
QString MessageEnleves(int n);

// The line's price in €/t, 0 when none.
double PrixProduit(qint32 idproduit);
// The typed price, with "," or "." as decimal point; nullopt when empty. A
// text that is no price the line takes is refused with the field's label.
std::optional<double> LirePrix(const QString& saisie);
void EnregistrerPrix(qint32 idproduit, double prix);
// The exports of a note still to invoice (`envoi`, ExporterBL) run in one
// transaction with the note locked: a failure or a crash before the last
// program's leaves the note to invoice, and sent again each transfer file
// skips the lines it already ends with. No, with nothing written, when the
// note is no longer to invoice: another workstation sent it meanwhile
// (MessageDejaFacture).
bool FacturerBL(qint32 idbl, const std::function<void()>& envoi);
// The same, the price typed for a line of the note stored first.
bool FacturerAuPrix(qint32 idbl, qint32 idproduit, double prix, const std::function<void()>& envoi);
QString MessageDejaFacture();

}  // namespace Planning
