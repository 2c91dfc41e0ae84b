#pragma once
// The order header (commande) and what the order window shows of its client:
// the summary, standing texts, last order lines, open contracts and open
// grain exchanges. Plain data for the window to show.
#include "clients/ClientRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Orders {

struct EnteteCommande {
    qint32 idcommande = 0;
    qint32 idclient = 0;
    QDateTime datecommande;
    QDateTime datesouhaitee;
    std::optional<QDateTime> datelimite;  // none: no limit, stored as an empty text
    QString commentairecommande;
    QString consignesfab;
};

// Inserts the order with status '0'; the number the engine gave it. The
// client's row is locked first: a client merged into another or deleted
// meanwhile gets no order (refused, MessageClientDisparu).
qint32 InsererCommande(const EnteteCommande& e);
// Rewrites every header column of the stored order but its status; the
// client, then the order, locked first (refused when either is gone).
void ModifierCommande(const EnteteCommande& e);
QString MessageClientDisparu();
QString MessageCommandeDisparue();

struct CommandeChargee {
    EnteteCommande entete;
    QString noclient;  // empty when the client row is gone
};
// The stored order with its client's number; none when there is no such order.
std::optional<CommandeChargee> LireCommande(qint32 idcommande);

// One open grain exchange, as an entry of the exchange menu.
struct EchangeOuvert {
    qint32 idechange = 0;
    QString libelle;  // "Echange Blé, reste 1200 kg sur 3000 kg" (non-breaking spaces)
};

// What the client frame of the order window shows of one client.
struct FicheClientCommande {
    QString infoClient;  // name, address, town, representative, cahiers des charges, phones (CR LF lines)
    QString commentaire, consignesFab, consignesFact, consignesLiv;  // "-" when empty
    qint32 nbLignes = 0;  // every order line of the client, the shown order's included
    QList<QStringList> historique;  // last 20 lines: ID, date, designation, quantity, silo
    QList<QStringList> contrats;    // open contracts: ID, formula, quantity, remaining, start, end
    QList<EchangeOuvert> echanges;
    QString libelleEchanges;  // "Éch. Blé, Orge (3)", or "Échanges (0)" without any
};

// The frame of the client, leaving out of its last lines those of the order
// shown (idcommande, the forecast number for a new order).
FicheClientCommande LireFicheClient(const Clients::InfosClient& client, qint32 idcommande);
// The client's contracts with a quantity left, as the client frame lists them
// (number, formula, quantity, left, start, end).
QList<QStringList> ContratsOuverts(qint32 idclient);

}  // namespace Orders
