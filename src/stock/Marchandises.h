#pragma once
// The goods a truck may have carried before a delivery (table marchandise),
// as the goods picker lists and searches them.
#include <QList>
#include <QString>

namespace Stock {

struct Marchandise {
    qint32 id = 0;
    QString nom;
    QString niveau;  // 'A'..'D', "I" not acceptable, empty for none
};

// Every goods by name; with a search text, those whose normalised name
// contains the normalised text (blanks, punctuation, case and accents ignored).
QList<Marchandise> ListerMarchandises(const QString& recherche = QString());

}  // namespace Stock
