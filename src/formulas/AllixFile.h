#pragma once
// The formula file of the formulation program: Windows-1252 text, one record
// per line (CR LF or CR ends a line, LF alone does not), fixed columns:
//
//   columns 1-15 formula code | 17-18 record type | 20- record text
//
// "01" opens a formula, "03" names it, "11" dates it, "15" is one component;
// other types are skipped. The file is one only when its first line holds
// "|01|" at columns 16 to 19.
#include "base/Compat.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace Formulas {

struct AllixComposant {
    QString code;          // raw-material code of the formulation program
    QString nom;           // its name there
    KorvaneFunctions::Single quantite = 0;  // percentage of the formula
};

struct AllixFormule {
    QString codeFormulation;  // columns 1-15 of the "01" record
    QString code;             // the "01" record text
    QString nom;              // "03"
    QString dateHeure;        // the first 16 characters of "11"
    QList<AllixComposant> composants;
};

// The decoded lines of the file.
QStringList LignesAllix(const QByteArray& bytes);
// Yes when the first line opens a formula; a device's first bytes are
// looked at without being read.
bool EstFichierAllix(const QByteArray& bytes);
bool EstFichierAllix(QIODevice& in);
// The whole file (a device: what is left of it, a block at a time), named
// in a refusal by name: a file whose lines end in LF alone, or a quantity
// that is no percentage ("." or "," as decimal mark), is refused
// (KorvaneData::FileRefused) and nothing is read.
QList<AllixFormule> LireAllix(const QByteArray& bytes, const QString& name = {});
QList<AllixFormule> LireAllix(QIODevice& in, const QString& name = {});
// Opens the file at path to be read (raises 53 when it cannot be).
void Ouvrir(QFile& file, const QString& path);

// The hidden sort key of a percentage: p × 1000 rounded half to even, on six
// digits (12.5 → "012500").
QString CleTri(double pourcent);
// "% total": the single total with 7 significant digits, rounded to 3
// decimals (99.9996 → 100, 99.9994 → 99.999).
double TotalArrondi(KorvaneFunctions::Single total);

}  // namespace Formulas
