#pragma once
#include <optional>
// The sales representatives (table commercial) as their window keeps them.
#include <QList>
#include <QString>

namespace Clients {

struct CommercialLigne {
    qint32 idcommercial = 0;
    QString nomcommercial;
    QString blcommercial;   // delivery-note print model
    QString eticommercial;  // label print model
    QString telcommercial;
    bool operator==(const CommercialLigne&) const = default;
};

// Every representative, by identifier.
QList<CommercialLigne> ListeCommerciaux();
// The identifier the server will give to the next one (shown, not written).
qint32 ProchainIDCommercial();

// Adds one; false, writing nothing, when the name or a model is empty.
bool AjouterCommercial(const QString& nom, const QString& bl, const QString& eti, const QString& tel);
// Changes one; false, writing nothing, when the name or a model is empty.
// `shown`, when given, is the row as the list showed it (name, note model,
// label model, phone): read again under the row's lock, a representative
// another workstation deleted or changed meanwhile is refused
// (KorvaneData::RefusAutrePoste), nothing written.
bool ModifierCommercial(qint32 idcommercial, const QString& nom, const QString& bl, const QString& eti, const QString& tel,
                        const std::optional<QStringList>& shown = std::nullopt);

enum class SuppressionCommercial {
    Supprime,   // deleted
    Dernier,    // the last one: the table is never emptied
    Affecte,    // some client names it as its first representative
    Disparu,    // another workstation deleted it meanwhile: nothing to delete
};
// Its row locked first: a client saved with it meanwhile is counted.
SuppressionCommercial SupprimerCommercial(qint32 idcommercial);

}  // namespace Clients
