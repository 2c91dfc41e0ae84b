#pragma once
// What the mill must remember about a client, as the client-number boxes, the
// planning and the trip editor show it: the status-bar line, the summary of
// comment, instructions, cahiers des charges and open accounts, the warning lines
// of the comment, the tests for the "STNO" cahier des charges and the SMS number.
#include "clients/ClientRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Clients {

// The cahiers des charges and open accounts of a client, one line each, every line
// after a CR LF and each group after one more.
QString GetClientInfos(qint32 idclient);
// The identifiers of the client's cahiers des charges joined by "," for an IN (...) list; "NULL" when none.
QString GetClientCDC(qint32 idclient);
bool HasClientCDCSTNO(qint32 idclient);
bool HasProduitCDCSTNO(qint32 idproduit);
// The client's mobile number as "+33…" for an SMS; "" when it has none.
QString GetClientSMSNumber(qint32 idclient);
// The same for many clients or lines at once (a trip's loads): one statement
// each, whatever their number. The clients and lines that carry "STNO"; the
// SMS number of each client that has one.
QSet<qint32> ClientsCDCSTNO(const QList<qint32>& idclients);
QSet<qint32> ProduitsCDCSTNO(const QList<qint32>& idproduits);
QHash<qint32, QString> GetClientsSMSNumbers(const QList<qint32>& idclients);

// The summary a client-number box shows: comment, instructions, then GetClientInfos.
QString ResumeClient(const InfosClient& rec);
// The comment's lines whose first character after blanks is "!".
QStringList LignesAlerte(const QString& commentaire);
// A text the boxes take for a client number: numeric, LongueurNoClient characters.
bool EstNoClient(const QString& text);
// The numbers of the clients whose number is the text or whose name contains it.
QStringList ChercherNoClients(const QString& text);

}  // namespace Clients

namespace Clients {

// The status-bar line of a client: "name, town (address) [number]", or
// "Ce client n'existe pas." for the empty record.
void StatusInfosClient(const Clients::InfosClient& rec);

}  // namespace Clients
