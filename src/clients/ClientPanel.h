#pragma once
// What the client information panel shows of one client (its details text
// and its open accounts), the route page's address, and the period of the
// contract statistics.
#include "clients/ClientRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Clients {

// The numbers of the clients whose name holds the text, whatever their status.
QStringList NumerosClientsNom(const QString& text);

// The details: identity, address, representative, directions, comment,
// instructions, phone numbers and cahiers des charges (CR LF line breaks).
QString TexteInfosClient(const InfosClient& c);

struct CompteOuvert {
    QString type;  // "Contrat", "Echange" or "Boni"
    qint32 id = 0;
    QString produit;
    qint32 quantite = 0;
    qint32 reste = 0;
    QString debut, fin;  // "dd/mm/yy"
    bool operator==(const CompteOuvert&) const = default;
};
// Contracts and bonuses with something left, exchanges with something left or
// allowed to go overdrawn (once per cereal of their raw material).
QList<CompteOuvert> ComptesOuverts(qint32 idclient);

// The fixed address of the route page of the web application.
inline const QString AdresseItineraires = QStringLiteral("https://web.quiverton.fr/itineraire/");
// The route from the mill (site setting GMapsDepart) to the client, every
// value encoded; nothing when the client does not exist.
std::optional<QString> AdresseItineraire(qint32 idclient);
// Opens it in the web browser through the shell.
void OuvrirItineraire(qint32 idclient);

// The first month of the contract statistics: five calendar months before the
// last one.
QDateTime DebutStatsContrats(const QDateTime& fin);

}  // namespace Clients
