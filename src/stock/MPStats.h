#pragma once
// How much of a raw material, or of an exchange cereal, the order lines of a
// period asked for: the order lines whose order is wished between two days
// (both whole), of one depot or of all.
#include <QDate>
#include <QList>

namespace Stock {

struct PeriodeCommandes {
    QDate debut, fin;
    qint32 iddepot = 0;  // 0: every depot
};

// The order lines of the period, in idproduit order.
QList<qint32> LignesCommandesPeriode(const PeriodeCommandes& p);

// The kilograms of the raw material ordered on those lines (64-bit: a sum).
qint64 QuantiteCommandeeMP(const PeriodeCommandes& p, qint32 idmp);

struct QuantitesCereale {
    qint64 commandee = 0;   // the cereal's raw materials ordered
    qint64 echange = 0;     // drawn from the clients' grain exchanges
    qint64 sansEchange = 0; // the difference, negative when more was exchanged
};
QuantitesCereale QuantitesCerealeCommandee(const PeriodeCommandes& p, qint32 idechangemp);

}  // namespace Stock
