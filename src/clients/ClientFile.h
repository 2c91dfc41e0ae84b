#pragma once
#include "data/Precondition.h"
// The client file as its window edits it: the client row with its payment,
// term and status choices, the cahiers des charges it requires (client_cdc), its
// phone numbers in the order the user gave them (client_tel) and its
// invoicing account (client_fact). A save replaces all of these together.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace Clients {

// One phone number as stored: no blanks.
struct TelClient {
    QString numero;
    QString desc;
    bool operator==(const TelClient&) const = default;
};

// Who the client's deliveries are invoiced to.
struct CompteFact {
    enum Mode { ACeClient, NePasFacturer, Selection, AutreClient };
    Mode mode = ACeClient;
    qint32 idclientfact = 0;  // the client invoiced in its place (AutreClient)
    bool operator==(const CompteFact&) const = default;
};

struct FicheClient {
    qint32 idclient = 0;
    QString noclient;
    QString nomclient;
    QString adresse;
    QString codepostal;
    QString commune;
    qint32 idcommercial = 1;
    qint32 idcommercial2 = 0;  // 0: none
    QString itineraire;
    QString commentaire;
    QString consignesfab;
    QString consignesfact;
    QString consignesliv;
    int modePaiement = 0;  // entry: 0 none, 1 "chèque", 2 "prélèvement"
    int echeance = 0;      // entry: 0 none, 1 7 days, 2 30, 3 45
    qint32 codestatut = 1; // 1 "(par défaut)" or 8 "N'a jamais commandé"
    QStringList cdc;       // titles of the cahiers des charges required, in list order
    QList<TelClient> tels;
    CompteFact fact;
};

// The choice entries and the stored values they stand for. Anything stored
// that no entry stands for reads as the first entry.
int EntreeModePaiement(const QVariant& stored);  // exact: "C" or "P"
QString CodeModePaiement(int entree);            // "0", "C", "P"
int EntreeEcheance(const QVariant& stored);      // 7, 30, 45
QVariant ValeurEcheance(int entree);             // NULL, 7, 30, 45
qint32 StatutLu(const QVariant& stored);         // 1 or 8

// The save's field checks, in order; the first failing one.
enum class RefusFiche { Aucun, NumeroInvalide, NomVide };
RefusFiche ValiderFiche(const QString& noclient, const QString& nomclient);

// The stored client, with its cahiers des charges (titles), phones and invoicing
// account; nothing when no client has that identifier.
std::optional<FicheClient> LireFiche(qint32 idclient);
// The invoicing account as stored.
CompteFact LireCompteFact(qint32 idclient);
// Inserts (nouveau) or updates the client and replaces its cahiers des charges,
// phone numbers and invoicing account, in one transaction; the client's
// identifier (the one the server gave on insert). The client, the client
// invoiced in its place, then the representatives are locked first; one of
// them merged or deleted meanwhile refuses the save (MessageFicheDisparue,
// MessageClientFactDisparu, or the representative's), nothing written.
// `decided`: the card as the window read it (DecisionFiche), read again under
// the client's lock; changed meanwhile by another workstation, the save is
// refused (MessageFicheChangee), nothing written. Empty for a new client.
qint32 EnregistrerFiche(const FicheClient& fiche, bool nouveau, const KorvaneData::Precondition& decided);
// What the card shows of a stored client: its row, its cahiers des charges,
// phones and invoicing account, as read when the window was filled.
KorvaneData::Precondition DecisionFiche(qint32 idclient);
QString MessageFicheChangee();
QString MessageFicheDisparue();
QString MessageClientFactDisparu();

// The clients that already invoice at least three clients.
QList<qint32> ClientsFacturants();

// The postal codes of a town, those of the departments of the Order key
// ("35,22") first in that order, then the others, each in the order given.
QStringList OrdonnerCodesPostaux(const QStringList& codes, const QString& ordre);

// The icon of a phone row (ImgLstStatus): 12 mobile (shown number begins
// "06" or "07"), 13 fax (description holds "fax"), 11 otherwise.
int IconeTel(const QString& numeroAffiche, const QString& desc);

}  // namespace Clients
