#pragma once
// The production program's side of the raw materials, reached through the
// product's web application (site setting QuivertonWebBaseURL): the request
// that sends every raw material to it, and its silo stocks brought into the
// stock ledger ('A' adjustments beyond 10 kg, '0' for the cells it no longer
// reports).
#include "base/Json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace RawMaterials {

// The base address followed by the path; a base without a scheme is taken as
// HTTPS. Empty when the setting is empty (every request then fails as an
// unreachable server does).
QString AdresseWeb(const QString& path);

// Asks the web application to send every raw material; nothing when it says
// it did, else its message (empty when it could not be reached).
std::optional<QString> EnvoiMPPyxolde();

// The silo-stock reply; empty when it starts with neither "[" nor "{".
QString RecupStocksPyxolde();

// The raw material an entry of the silo-stock reply names ("idmp").
qint32 IdMPEntree(const KorvaneFunctions::JsonValue& entry);

// One raw material's ledger in line with the cell stocks reported for it:
// each reported silo adjusted when it differs by more than 10 kg from its
// balance, then every other cell of the current series outside the depots'
// cell lists emptied; the stock totals rewritten. `now` dates the emptying.
void PyxoldeStocksMP(qint32 idmp, const KorvaneFunctions::JsonValue& stocks, const QDateTime& now);

// The date of a reading: "yyyy-mm-dd hh:nn[:ss]" (or with "T"), or
// "dd/mm/yyyy hh:nn[:ss]"; anything else is a type mismatch.
QDateTime DateLecture(const QString& text);

}  // namespace RawMaterials
