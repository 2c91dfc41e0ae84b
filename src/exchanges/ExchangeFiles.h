#pragma once
// The files the accounting programs write for us, read whole and checked
// before anything in the database changes: the Ceres cereal balances
// (assolce.csv), the Ceres client file (asclient.csv) and the Projection
// balances per harvest year (STKAFACON.TXT). Single-byte Windows-1252 text.
// A record that cannot be read raises a KvError naming its line; nothing here
// touches the database.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Exchanges {

// One record of assolce.csv.
struct SoldeCeres {
    int ligne = 0;  // record number in the file, from 1
    QString noclient;     // trimmed
    QString codearticle;  // trimmed
    qint32 solde = 0;     // kg: the tonnes ("." or "," as decimal mark) × 1000, half to even
    QString dateText;     // the first 10 characters of field 4
};
// Lines end at CR LF, CR or LF; empty records are skipped; there is no
// header line.
QList<SoldeCeres> LireAssolce(const QByteArray& bytes);
// The date of a balance ("dd/mm/yyyy", also "yyyy-mm-dd"); nullopt when it is no date.
std::optional<QDate> DateSolde(const QString& text);

// One summed balance of STKAFACON.TXT: client, cereal and harvest year.
struct SoldeProjection {
    QString noclient;
    QString codecereale;
    QString millesime;
    qint32 solde = 0;  // kg, the sum of the file's lines for the three keys
};
// Lines end at CR LF or CR (a lone LF does not); the first line is a header;
// fields are tab-separated. The sums come in the order of their keys
// (client, cereal, year), compared without regard to case or accents.
QList<SoldeProjection> LireStkafacon(const QByteArray& bytes);

// The local copy of the Ceres client file: one record per CR LF line, the LF
// inside a line splitting records, empty ones dropped.
QByteArray CopieAsclient(const QByteArray& bytes);

// The client record of the local copy, read from its ";"-separated fields.
struct FicheClientCeres {
    QString noclient;  // field 2, untrimmed
    QString nomclient;
    QString adresse;
    QString codepostal;
    QString commune;
    QString commentaire;
    qint32 idcommercial = 0;
    struct Tel {
        QString numero, description, libelle;
        int champ = 0;  // the number's field
    };
    QList<Tel> tels;  // in the order they are added, empty numbers included
};
// The first line of the local copy whose characters 4 to 10 are noclient;
// nullopt when none. Refuses the file when that record is too short, its
// representative's number (field 65) is no whole number from 1, or a value
// is longer than its column.
std::optional<FicheClientCeres> LireFicheClient(const QByteArray& local, const QString& noclient);

// A phone row's description: the file's description, then the label in
// parentheses; either alone when the other is empty.
QString DescTel(const QString& description, const QString& label);

}  // namespace Exchanges
