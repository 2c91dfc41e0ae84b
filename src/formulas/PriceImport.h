#pragma once
// The formulas of a formulation-program file set beside the columns of a
// price workbook's sheet "détail": one row per raw material between the
// markers "Matière Première" and "TOTAL" of column 3 (codes in column 2), one
// column per formula (code in row 3, name in row 4). Each formula's lines
// give the percentage before (the workbook) and after (the file); the ticked
// formulas' changes are written into the cells, each changed cell filled.
#include "formulas/AllixFile.h"
#include "formulas/PriceWorkbook.h"

#include <QList>
#include <QString>
#include <functional>

namespace Formulas {

// Fill colours of the changed cells, as long colour values.
constexpr qint32 CouleurNouvelle = 5296274;  // (146, 208, 80)
constexpr qint32 CouleurRetiree = 255;       // (255, 0, 0)
constexpr qint32 CouleurModifiee = 49407;    // (255, 192, 0)

struct LigneTarif {
    QString avant, apres, nommp, codeAllix;
    QString tag;  // the row's code list; empty when the code is in no row
    QString cle1, cle2;
    int icone = 9;
    bool grasAvant = false, grasApres = false, grasMP = false;
};

struct FormuleTarif {
    QString code, nom, corresp, total, dateHeure;
    int colonne = 0;  // 0: no column matched
    int statut = 8;
    QString infobulle;
    bool coche = false;
    QList<LigneTarif> lignes;
};

// Yes when the ";" list holds the code (exact, with case).
bool CodeInList(const QString& list, const QString& code);

class ImportTarif {
public:
    explicit ImportTarif(ClasseurTarif& classeur) : m_wb(classeur) {}

    QList<FormuleTarif> formules;
    int PremiereLigneMP = 0;
    int DerniereLigneMP = 0;

    // Finds the raw-material rows; false when a marker is missing.
    bool TrouverLignesMP();
    // Empties the lists and reads the file's formulas against the workbook.
    void Lire(const QList<AllixFormule>& lues);
    void VerifFormule(int index);

    int FindValueInRow(int row, const QString& value, int last, int first) const;
    int FindValueInCol(int col, const QString& value, int last, int first) const;
    int FindMultiValueInCol(int col, const QString& code, int last, int first) const;

    enum RefusEcriture { Accepte, StatutRefuse, AucuneCochee };
    RefusEcriture Refus() const;
    int NombreCoches() const;
    // Writes the changed lines of the ticked formulas into the workbook;
    // introuvable gets the message of each line whose cell is not found.
    // The number of cells written.
    int Ecrire(const std::function<void(const QString&)>& introuvable, const std::function<void(double)>& progress = {});

private:
    void currentFormulation(FormuleTarif& f) const;
    ClasseurTarif& m_wb;
};

// The message box text when the markers are not found.
QString MessageMarqueurs();

}  // namespace Formulas
