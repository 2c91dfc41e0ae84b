#pragma once
// What the two small pickers list: the order lines that can go into a
// compartment of a trip, and the open trips.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Planning {

struct LignePicker {
    QStringList cells;             // the list's columns, in order
    std::optional<qint32> iddepot; // the row's colour comes from it
};

struct ProduitsAPlanifier {
    // Lines on no trip and still at '0', oldest wished date first.
    QList<LignePicker> aPlanifier;
    // The line whose order is missing: the listing stopped there.
    std::optional<qint32> sansCommande;
    // Lines already on this trip in another compartment.
    QList<LignePicker> autresCases;
};
ProduitsAPlanifier ListerProduitsAPlanifier(qint32 idplanning, qint32 nocase);
QString MessageSansCommande(qint32 idproduit);

// Every trip not archived, earliest first.
QList<LignePicker> ListerPlanningsOuverts();

}  // namespace Planning
