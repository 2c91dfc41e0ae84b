#pragma once
// One raw-material line as a raw-material dialog hands it back to its caller
// once it has closed: the order line's dialog and the batch editor's each
// keep an instance of their own.
#include <QString>

#include <optional>

namespace Manufacturing {

struct EditedMPLine {
    qint32 IDMP = 0;      // 0: the dialog was not accepted
    float Pourcent = 0;
    qint32 Quantite = 0;  // kg
    QString Prix;         // order line: own price per tonne, empty for none
    QString Cellule;      // batch: storage cell
    QString Pesee;        // batch: weighed quantity

    void Reset() {
        IDMP = 0;
        Pourcent = 0;
        Quantite = 0;
    }
};

// Leaving a dialog's percentage box: the percentage rounded to 3 decimals and
// the kilograms it makes of the quantity (halves to even); none for a text
// that is no number or outside ]0, 100]. The batch's dialog holds the
// percentage in single precision, the order line's in double.
struct PourcentKg {
    QString pourcent;
    QString quantite;
};
std::optional<PourcentKg> PourcentEnKg(const QString& pourcent, qint32 quantite, bool simplePrecision);

// Leaving a dialog's kilograms box: a number becomes whole kilograms (halves
// to even), other text stays for the OK check to refuse.
QString ArrondirKg(const QString& quantite);

}  // namespace Manufacturing
