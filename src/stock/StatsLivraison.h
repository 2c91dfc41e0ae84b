#pragma once
// The kilograms weighed on the order lines of one sales representative's
// clients, wished in a month or between two days, and carried on any trip of
// one truck (each line once, however many of its trips carry it).
#include <QDate>

namespace Stock {

struct CriteresLivraison {
    qint32 idcommercial = 0;
    qint32 idcamion = 0;
    bool parMois = true;  // the month of debut; else debut to fin, both whole
    QDate debut, fin;
};

// Rounded to whole kilograms, halves to even.
qint32 QuantiteLivree(const CriteresLivraison& c);

}  // namespace Stock
