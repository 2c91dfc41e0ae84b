#pragma once
// What a feed label says of its subject: the composition text, the table of
// label values (a raw material's own, or the weighted averages of a mixture's
// raw materials), the figures found in it, and the number format of its lines.
#include "base/Compat.h"

#include <QList>
#include <QString>

namespace Labels {

// A mixture: its line table, key column and quantity column (our own names,
// never outside input).
struct LignesEtiquette {
    QString table;     // fab_mp, formule_mp, commande_mp
    QString cle;       // idfab, idformulecompo, idproduit
    QString quantite;  // quantitefabmp, pourcentmp, quantitecommandemp
};

struct ValeurEtiquette {
    QString nomval;        // may hold "%val%"
    QString diminutifval;
    KorvaneFunctions::Single quantiteval = 0;
    qint32 catval = 0;     // 0 when hidden
    QString enteteval;     // may hold "%val%"
};

// The figures the statements and the layout take from the values.
struct ChiffresEtiquette {
    KorvaneFunctions::Single nnp = 0, mat = 0, cuivre = 0;
    bool ogm = false;
    // Lines whose text is not "0", by additive kind (categories 5-9 and 13).
    qint32 vitamines = 0, oligo = 0, uree = 0, conservateurs = 0, liants = 0, aromatiques = 0;
    bool additifs = false;
};

// A quantity as label lines print it: two decimals at most, or "1,2e08" for
// large numbers; very small ones give "0".
QString FormatValeur(KorvaneFunctions::Single x);

// The components by decreasing share, the first capitalised, with " (n%)"
// from 5 % on when asked. dateCompo '' reads the current rows.
QString CompositionMP(qint32 idmp, const QString& dateCompo, bool pourcentages);
// A mixture's components, each weighted by its raw material's share of the total.
QString CompositionMelange(const LignesEtiquette& lignes, qint32 id, KorvaneFunctions::Single total, bool pourcentages);

// The value lines in idval order. A quantity that is no number fails.
QList<ValeurEtiquette> ValeursMP(qint32 idmp, const QString& dateVal);
QList<ValeurEtiquette> ValeursMelange(const LignesEtiquette& lignes, qint32 id, KorvaneFunctions::Single total);

ChiffresEtiquette Chiffres(const QList<ValeurEtiquette>& valeurs);

// nomval with "%val%" replaced by the formatted quantity.
QString LigneValeur(const ValeurEtiquette& v);

}  // namespace Labels
