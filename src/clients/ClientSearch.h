#pragma once
// The search of a client by a part of its name, the details shown for the
// client picked, and the lines of the accounting program's client file
// (asclient.csv) that a name matches.
#include "clients/ClientRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Clients {

// Clients of status '1' then '8', each group by name, whose name holds the
// text anywhere ("%" and "_" act as wildcards); never client 1, nor a client
// whose first representative row is missing.
QList<InfosClient> ChercherClientsNom(const QString& text);

// The details box of a client: name, address, town, representative,
// directions and comment, then its phones and its cahiers des charges (CR LF lines).
QString DetailsClient(const InfosClient& rec);

// The pattern matching of the accounting file look-up: "*" any run, "?" one
// character, "#" one digit, "[...]" one of a set ("[!...]" none of it).
bool TexteCorrespond(const QString& text, const QString& pattern);

// The entries offered for the name in the client file's lines (";" fields):
// field 1, " : ", fields 3 and 4 trimmed, for each line whose fields 1 to 4
// in capitals hold the name in capitals; in file order, empty lines skipped.
QStringList LignesImport(const QStringList& lignes, const QString& nom);
// The same, read from the file at `chemin` (the program's copy of the
// accounting program's clients) by the one reader: a file it does not take
// (its line ends, a line too long, a number shown that no client can have) is
// refused as a whole (KorvaneData::FileRefused).
QStringList ListeImport(const QString& chemin, const QString& nom);

}  // namespace Clients
