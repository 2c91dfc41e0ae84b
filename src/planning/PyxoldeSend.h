#pragma once
// Sending a trip, one batch of an order line or an order line without batch
// to the production program, through the product's web application: one GET
// on the site's base address followed by the path, answered by a JSON object
// with "success" and "message". Nothing is written to the database.
#include <QString>

namespace Planning {

// Identifiers go into the address only when they are digits alone.
bool Chiffres(const QString& text);

// The paths, appended to the base address as they are.
QString CheminPlanning(const QString& idplanning);
QString CheminFab(const QString& idfab, const QString& idproduit);
QString CheminProduit(const QString& idproduit);

struct EnvoiPyxolde {
    bool ok = false;
    // What to show when it failed: the reply's message, the whole reply when
    // it is no JSON, empty when nothing answered.
    QString message;
};

// Sends on the UI thread without processing events, with the HTTP timeout; a
// reply that looks like JSON but cannot be read, or an array, is a failure
// raised to the caller.
EnvoiPyxolde EnvoyerPyxolde(const QString& chemin);

}  // namespace Planning
