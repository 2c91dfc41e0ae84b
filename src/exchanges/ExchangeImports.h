#pragma once
// The imports of the accounting programs' files: the Ceres and Projection
// cereal balances into the clients' grain-exchange accounts, and the Ceres
// client file. Each file is read and checked whole, and every question asked,
// before anything is written; the writes then run in one transaction.
#include <QString>

namespace Exchanges {

// "ceresimportsoldescereales": the balances of cerascii/assolce.csv in the
// Ceres folder. False when the file is missing or the user stopped.
bool CeresImportSoldesCereales();

// "projectionimportsoldescereales": the balances per harvest year of
// STKAFACON.TXT in the Projection folder, each change recorded as an exchange
// operation; the accounts the file no longer names are closed. False when the
// file is missing or the user stopped.
bool ProjectionImportSoldesCereales();

// "ceresimportclientfile" / "cicf": the Ceres client file copied to the shared
// data folder as asclient.csv, one CR LF line per record.
void CeresImportClientFile();

// Creates the client of the local asclient.csv whose record carries noclient
// (seven characters), with its representative and phones; its idclient, or 0
// when no record matches.
qint32 CeresImportClient(const QString& noclient);

// One phone row of a client; nothing for an empty number.
void ImportTel(qint32 idclient, const QString& number, const QString& description, const QString& label);

// Registers the import procedures with the command words.
void InstallExchangeCommands();

}  // namespace Exchanges
