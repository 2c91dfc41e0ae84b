#pragma once
// One client as the rest of the program reads it (InfosClient), the loaders
// that fill it, the client picked by the last look-up, and the phone numbers.
// idclient 0 means "no such client" everywhere.
#include "data/RecordSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Clients {

struct InfosClient {
    qint32 idclient = 0;
    QString noclient;
    QString nomclient;
    QString adresse;
    QString codepostal;
    QString commune;
    qint32 idcommercial = 0;
    QString nomcommercial;
    QString blcommercial;   // the representative's delivery-note print model
    QString eticommercial;  // the representative's label print model
    QString itineraire;
    QString commentaire;
    // 0: invoiced itself (no client_fact row); -1: not invoiced (NULL);
    // otherwise the client invoiced in its place.
    qint32 idclientfact = 0;
    QString consignesfab;
    QString consignesfact;
    QString consignesliv;
    QString modepaiement;
    qint16 echeancepaiement = 0;  // 0 when NULL
    QString codestatut;
    bool operator==(const InfosClient&) const = default;
};

// The client picked by the last look-up.
inline InfosClient ClientChoisi;

void InitClient(InfosClient& rec);
// The client of the record set's current row (client and commercial columns);
// the empty record when it is closed or at its end. Columns it lacks, NULLs
// and unreadable values leave their field empty.
InfosClient RsToClient(const KorvaneData::RecordSet& rs);
// By client number (text) or identifier; the empty record when there is no
// such client, or when its first representative row is missing.
InfosClient GetInfosClient(const QString& noclient);
InfosClient GetInfosIDClient(qint32 idclient);
// Many clients by identifier, a statement or two per slice of them: those
// found, as GetInfosIDClient reads each.
QHash<qint32, InfosClient> GetInfosIDClients(const QList<qint32>& idclients);

// The client's phone numbers as stored (no blanks), in the order given.
QStringList GetClientTels(qint32 idclient);
// "0612345678" → "06 12 34 56 78"; any text that is not 10 characters reading
// as a number comes back unchanged.
QString FormatTel(const QString& number);
// The phones of many clients as the printed lists show them, one line each in
// entry order: the number formatted, then " (description)" when there is one.
QHash<qint32, QStringList> GetClientTelLines(const QList<qint32>& idclients);

}  // namespace Clients
