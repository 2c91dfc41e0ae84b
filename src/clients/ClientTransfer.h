#pragma once
// Maintenance of client numbers: moving one client's records onto another
// number, the "1xxxxxx" to "0xxxxxx" merge, renumbering from a file, and the
// client list export (";" CSV or fixed-width text of 769 characters a line).
#include <QString>
#include <QStringList>

namespace Clients {

// Moves everything of client fromNo onto client toNo and deletes fromNo; when
// no client has toNo, fromNo only takes that number. One transaction.
void TransfertClient(const QString& fromNo, const QString& toNo);
// TransfertClient of every seven-character number "1…" (not "10…") onto "0…".
void TransfererClientsOrnu();

// Applies the renumbering lines ("new;current", fields as written, CR LF or
// CR line ends) in one transaction, once the whole file is read and checked:
// numbers no longer than the column, each given and each renumbered once, a
// number given free or freed by the file (swaps and cycles pass through
// temporary numbers). A file that breaks one of these is refused
// (KorvaneData::FileRefused) naming its line, and nothing changes; lines
// whose current number names no client are listed at the end.
void ChangeNumerosClientsFichier(const QString& path);
// Asks for the renumbering file, then applies it.
void ChangeNumerosClients();

// text padded with blanks or cut: exactly width characters.
QString CompleteSpaces(const QString& text, int width);
// The client list into the file: CSV when its name ends in ".csv" (any case),
// fixed-width otherwise.
void ExporterListeClients(const QString& path);
// Asks for the file, then exports.
void ExportListeClients();

}  // namespace Clients
