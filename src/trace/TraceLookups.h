#pragma once
// Names and clients looked up while the explorer adds or prints nodes, kept
// for one expansion or one printout: a level of fifty batches of one client
// asks the client once. Made by the caller for that one job and dropped after,
// so a name changed meanwhile shows at the next one.
#include "clients/ClientRecord.h"

#include <QHash>
#include <QString>

namespace Trace {

class TraceLookups {
public:
    QString mpName(qint32 idmp);
    QString camionName(qint32 idcamion);
    QString formuleName(qint32 idformule);
    const KorvaneAppData::InfosClient& client(qint32 idclient);
    QStringList clientTels(qint32 idclient);

private:
    QHash<qint32, QString> mp_, camion_, formule_;
    QHash<qint32, KorvaneAppData::InfosClient> client_;
    QHash<qint32, QStringList> tels_;
};

}  // namespace Trace
