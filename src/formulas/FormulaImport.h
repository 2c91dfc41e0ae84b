#pragma once
// The formulas of a formulation-program file set beside the database: each
// formula matched by its code to a formula, each component to a raw material,
// a status per formula, and the import of the ticked ones as new dated
// compositions.
//
//   Formulas::ImportFormules imp;
//   imp.Ajouter(Formulas::LireAllix(bytes));   // matches and checks
//   imp.formules[0].coche = true;
//   if (imp.Refus() == ImportFormules::Accepte) imp.Importer(now, progress);
#include "formulas/AllixFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace Formulas {

// Status numbers of formulas and lines: they are also the pictures' numbers.
enum StatutImport : int {
    StatutIdentique = 2,   // same as the current composition
    LigneIdentique = 3,    // line of such a formula
    StatutTotal = 7,       // does not total 100: a warning
    StatutErreur = 8,      // formula or raw material not found
    StatutAEcrire = 9,     // the price workbook's "can be written"
    StatutOK = 10,         // can be imported; a matched line
};

struct LigneImport {
    QString pourcent;  // as shown, the workstation's separator
    QString nommp;     // "?" when unmatched
    QString mpAllix;   // the file's names, joined by " ; "
    double cleValeur = 0;  // what the percentage's sort key is made of
    qint32 idmp = 0;
    int icone = StatutOK;

    // The hidden sort key of the percentage, made when a list shows or sorts
    // the lines: a file holds thousands.
    QString cle() const { return CleTri(cleValeur); }
};

struct FormuleImport {
    QString code, nom, corresp, total, dateHeure;
    qint32 idformule = 0;
    int statut = StatutErreur;
    QString infobulle;
    bool coche = false;
    QList<LigneImport> lignes;
};

class ImportFormules {
public:
    QList<FormuleImport> formules;

    // Adds the formulas of a file after those listed, then checks every one;
    // each formula's components are let go once its lines are made.
    void Ajouter(QList<AllixFormule> lues);
    // Sets the status, tooltip and total of one formula.
    void VerifFormule(int index);

    enum RefusImport { Accepte, StatutRefuse, AucuneCochee };
    // Whether the ticked formulas may be imported (statuses 7 and 10 only).
    RefusImport Refus() const;
    int NombreCoches() const;
    // Each ticked formula, in list order, as a new composition with its lines
    // in list order, one transaction per formula; progress gets the percent
    // done after each. The new compositions' identifiers.
    QList<qint32> Importer(const QDateTime& now, const std::function<void(double)>& progress = {});

    // The raw material of a file code: codeformule equal to it, else holding it
    // as an element of its ";" list; 0 when none.
    static qint32 MatchMP(const QString& code);

private:
    using Composition = QList<std::pair<qint32, KorvaneFunctions::Single>>;
    // The formula's current composition (its latest), lines in order.
    Composition compositionActuelle(qint32 idformule) const;
    // While Ajouter checks a file: the current compositions of its formulas, read together.
    const QHash<qint32, Composition>* m_actuelles = nullptr;
    // The value of each percentage text met: a file repeats the same few
    // texts on thousands of lines, each read in full before.
    KorvaneFunctions::Single valeur(const QString& pourcent);
    QHash<QString, KorvaneFunctions::Single> m_valeurs;
    QString m_separateur;  // the workstation's decimal separator the values were read with
};

// The question before an import of n formulas.
QString QuestionImport(int n);
// The text of a percentage (single precision, the workstation's separator).
QString TextePourcent(KorvaneFunctions::Single p);

}  // namespace Formulas
