#pragma once
// Names and clients looked up while the explorer adds or prints nodes, kept
// for one expansion or one printout: a level of fifty batches of one client
// asks the client once. Made by the caller for that one job and dropped after,
// so a name changed meanwhile shows at the next one.
#include "clients/ClientRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

namespace Trace {

class TraceLookups {
public:
    QString mpName(qint32 idmp);
    QString camionName(qint32 idcamion);
    QString formuleName(qint32 idformule);
    const Clients::InfosClient& client(qint32 idclient);
    QStringList clientTels(qint32 idclient);
    // The supplements of many order lines read at once, one statement: the
    // lines of `lines`, which `which` picks out of "commande_produit cp" (a
    // join and a WHERE clause, with its params). The lines take their names
    // from here, those without supplement too.
    void loadSupplements(const QList<qint32>& lines, const QString& which, const QVariantList& params = {});
    // The display name of an order line with its supplements (GetProduitName,
    // detailed, with quantities).
    QString produitName(const QString& base, qint32 idproduit);
    // The same for batches (GetFabricationName, detailed, with quantities).
    void loadBatchSupplements(const QList<qint32>& idfabs);
    QString fabName(const QString& base, qint32 idfab);
    // Many names and clients read at once before a level is drawn, one
    // statement each (those already kept are not read again).
    void loadMPNames(const QList<qint32>& ids);
    void loadCamionNames(const QList<qint32>& ids);
    void loadFormuleNames(const QList<qint32>& ids);
    void loadClients(const QList<qint32>& ids);
    // Kilograms shown as tonnes ("12,5" for 12500): a client's thousands of
    // lines share a few weights.
    QString tonnesText(const QVariant& kg);

private:
    QHash<qint32, QString> mp_, camion_, formule_;
    QHash<qint32, Clients::InfosClient> client_;
    QHash<qint32, QStringList> tels_;
    QHash<qint32, QString> supplements_;  // idproduit → " + name [kg kg]" ...
    QHash<qint32, QString> batchSupplements_;  // idfab → the same
    QHash<double, QString> tonnes_;
};

// The names and clients kept for one expansion or search, in the slot when
// it holds none yet (an outer one is shared), dropped at its end.
class KeptLookups {
public:
    explicit KeptLookups(TraceLookups*& slot) : slot_(slot), mine_(!slot) {
        if (mine_) slot_ = &kept_;
    }
    ~KeptLookups() {
        if (mine_) slot_ = nullptr;
    }
    KeptLookups(const KeptLookups&) = delete;
    KeptLookups& operator=(const KeptLookups&) = delete;

private:
    TraceLookups*& slot_;
    bool mine_;
    TraceLookups kept_;
};

}  // namespace Trace
