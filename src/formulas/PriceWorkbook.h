#pragma once
// A price workbook (.xlsx, .xlsm) as the price window reads and writes it:
// the sheet "détail", found through the workbook's relations; cell values
// (shared and inline strings, numbers, the cached values of formulas); new
// numbers, emptied cells and fill colours written back in a copy.
//
//   Formulas::ClasseurTarif wb;
//   wb.Ouvrir(path);                      // raises when it is no workbook
//   wb.EcrireNombre(12, 5, 12.346);
//   wb.Remplir(12, 5, 49407);             // the long colour value
//   wb.EnregistrerSous(copy);             // never over an existing file
//
// Only the sheet, the styles, the workbook part (full calculation on load)
// and, when a calculation chain is dropped, its relation and content type are
// written again; every other part goes into the copy byte for byte.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

namespace Formulas {

class ClasseurTarif {
public:
    ClasseurTarif();
    ~ClasseurTarif();
    ClasseurTarif(const ClasseurTarif&) = delete;
    ClasseurTarif& operator=(const ClasseurTarif&) = delete;

    // Unpacks and reads the workbook; refuses it (KorvaneData::FileRefused, an
    // information) when it is no workbook or has no sheet "détail" (any case).
    void Ouvrir(const QString& path);
    // The workbook's file name once opened from a file.
    QString Nom() const;
    // The same from the package's parts (name without a leading "/" → bytes);
    // such a workbook can be read and changed but not saved.
    void OuvrirParties(const QMap<QString, QByteArray>& parts);

    // A number (double), a text, a boolean, or invalid for an empty cell.
    QVariant Valeur(int row, int col) const;
    // The value as text, numbers in the workstation's form ("12,5").
    QString Texte(int row, int col) const;

    void EcrireNombre(int row, int col, double value);
    void Vider(int row, int col);
    // A solid fill of the colour (blue × 65536 + green × 256 + red), the cell's
    // other formatting kept.
    void Remplir(int row, int col, qint32 couleur);

    // Writes the workbook with its changes into a new file (raises when the
    // file exists or cannot be written).
    void EnregistrerSous(const QString& path);

    // Yes for an Excel 97-2003 file (".xls" or the compound-file signature).
    static bool EstClasseurBinaire(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The first free name beside the workbook for its written copy:
// "tarif (import).xlsm", then "tarif (import 2).xlsm"…
QString NomCopieClasseur(const QString& path);

}  // namespace Formulas
