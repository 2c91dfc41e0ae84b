#pragma once
// What the clients subsystem asks of the subsystems that come after it (order
// lines' quantities, imports, reports, SMS), as service slots
// (base/Services.h); and the status-bar line every client procedure
// writes through the shell's service.
#include "base/Services.h"

#include <QList>
#include <QPair>
#include <QString>

namespace Clients {

// The quantities of an order line, from manufacturing.
class OrderLineQuantities {
public:
    virtual ~OrderLineQuantities() = default;
    // No while the program cannot compute them: the account computation then
    // says the function is not available and writes nothing.
    virtual bool Available() const = 0;
    // The kilograms of the line's raw materials added by weight (pourcentmp 0),
    // rounded to a whole number; 0 when there are none (CalcMinerauxProduit).
    virtual qint32 CalcMinerauxProduit(qint32 idproduit) = 0;
    // The weight of each listed raw material in the line, from the weighings of
    // its batches when it has some, else from its ordered quantities
    // (GetQuantitesMPProduit): pairs (idmp, kg); empty when it holds none.
    virtual QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) = 0;
};

// The creation of a client from the accounting program's client file
// (asclient.csv), from the exchanges.
class AccountingClientImport {
public:
    virtual ~AccountingClientImport() = default;
    // No while the program cannot import: the search window's import then
    // says the function is not available and creates nothing.
    virtual bool Available() const = 0;
    // Creates the client of that number (and its representative when needed)
    // from the file; its identifier, 0 when the file has no line for it
    // (CeresImportClient).
    virtual qint32 CeresImportClient(const QString& noclient) = 0;
};

// The client account sheet and the contract statistics, from the reports.
class ClientReports {
public:
    virtual ~ClientReports() = default;
    // No while the program cannot print them: the buttons then say the
    // function is not available.
    virtual bool Available() const = 0;
    // The account sheet of the client (mode "A" previews, "P" prints); with a
    // kind ("contrat", "echange", "boni") and an account other than 0, only
    // that account (ImprimerFicheClient).
    virtual void ImprimerFicheClient(qint32 idclient, const QString& mode, const QString& kind, qint32 account) = 0;
    // The open contracts month by month from firstMonth ("yyyymm"); layout 2
    // by client and formula, 1 by formula; repIds joined by "," when not
    // allReps (ImprimerStatsContrats).
    virtual void ImprimerStatsContrats(const QString& mode, const QString& firstMonth, const QString& lastMonth, bool allReps,
                                       int layout, bool groupByRep, const QString& repIds) = 0;
};

// The SMS window on a client's mobile numbers, from the exchanges.
class ClientSms {
public:
    virtual ~ClientSms() = default;
    virtual void EnvoyerSMSClient(qint32 idclient) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<ClientReports> clientReports{"ClientReports"};
inline KorvaneFunctions::ServiceSlot<ClientSms> clientSms{"ClientSms"};
inline KorvaneFunctions::ServiceSlot<OrderLineQuantities> orderLineQuantities{"OrderLineQuantities"};
inline KorvaneFunctions::ServiceSlot<AccountingClientImport> clientImport{"AccountingClientImport"};
}  // namespace services

}  // namespace Clients

namespace Clients {

// A status-bar message through the shell (text, icon number, duration in ms).
void ClientStatus(const QString& text, int icon, int durationMs = 5000);
// Beep and "Cette fonction n'est pas disponible." for a hand-over left empty.
void ClientFonctionNonDispo();

}  // namespace Clients
